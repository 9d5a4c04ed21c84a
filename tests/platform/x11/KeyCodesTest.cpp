/*
 * Checks that X keycodes and the other keycode scheme translate into each other in both
 * directions, and that X modifier state bits and the chord flag set round-trip.
 */
#include "platform/x11/KeyCodes.h"

#include <gtest/gtest.h>
#include <xcb/xproto.h>

using namespace ovrik::x11;

TEST(KeyCodes, PhysicalPositionsMapBothWays) {
    struct Case {
        uint8_t x;
        uint16_t mac;
    };
    // A, T, 1, 0, Tab, Return, Space, Escape, Left, Up, F1, Super, Alt, Backspace, Delete
    const Case cases[] = {{38, 0x00}, {28, 0x11},  {10, 0x12}, {19, 0x1D},  {23, 0x30},
                          {36, 0x24}, {65, 0x31},  {9, 0x35},  {113, 0x7B}, {111, 0x7E},
                          {67, 0x7A}, {133, 0x37}, {64, 0x3A}, {22, 0x33},  {119, 0x75}};
    // Each pair is checked forward and back, so the table has to stay one-to-one; the streamed
    // value names the failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(keys::macKeyCode(c.x), c.mac) << int(c.x);
        EXPECT_EQ(keys::xKeycode(c.mac), c.x) << c.mac;
    }
    EXPECT_FALSE(keys::macKeyCode(0).has_value());
}

TEST(KeyCodes, ModifierStateRoundTrips) {
    uint16_t state = XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;
    auto f = keys::flagsFromXState(state | XCB_MOD_MASK_2); // NumLock is not a modifier of chords
    EXPECT_EQ(f, keys::kFlagOption | keys::kFlagShift | keys::kFlagCommand);
    // Converting back yields only the three modifier bits, since the NumLock bit was dropped on
    // the way in.
    EXPECT_EQ(keys::xStateFromFlags(f), state);
    EXPECT_EQ(keys::modifierFlagOfKey(0x3D), keys::kFlagOption);
    EXPECT_EQ(keys::modifierFlagOfKey(0x00), 0u);
}
