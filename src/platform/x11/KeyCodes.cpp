/*
 * Translates between X key codes and the core's virtual key codes by a linear search of one fixed
 * table of evdev-to-virtual pairs. It also maps between X modifier masks and the core's flag bits
 * for Shift, Lock, Control, Mod1 and Mod4, and other modifier bits are dropped both ways.
 */
#include "platform/x11/KeyCodes.h"

#include <array>
#include <xcb/xproto.h>

namespace ovrik::x11::keys {

namespace {

struct Pair {
    uint8_t evdev;
    uint16_t mac;
};

// evdev code -> virtual key code, by physical position.
constexpr Pair kPairs[] = {
    {1, 0x35},   {2, 0x12},   {3, 0x13},   {4, 0x14},   {5, 0x15},   {6, 0x17},   {7, 0x16},   {8, 0x1A},
    {9, 0x1C},   {10, 0x19},  {11, 0x1D},  {12, 0x1B},  {13, 0x18},  {14, 0x33},  {15, 0x30},  {16, 0x0C},
    {17, 0x0D},  {18, 0x0E},  {19, 0x0F},  {20, 0x11},  {21, 0x10},  {22, 0x20},  {23, 0x22},  {24, 0x1F},
    {25, 0x23},  {26, 0x21},  {27, 0x1E},  {28, 0x24},  {29, 0x3B},  {30, 0x00},  {31, 0x01},  {32, 0x02},
    {33, 0x03},  {34, 0x05},  {35, 0x04},  {36, 0x26},  {37, 0x28},  {38, 0x25},  {39, 0x29},  {40, 0x27},
    {41, 0x32},  {42, 0x38},  {43, 0x2A},  {44, 0x06},  {45, 0x07},  {46, 0x08},  {47, 0x09},  {48, 0x0B},
    {49, 0x2D},  {50, 0x2E},  {51, 0x2B},  {52, 0x2F},  {53, 0x2C},  {54, 0x3C},  {55, 0x43},  {56, 0x3A},
    {57, 0x31},  {58, 0x39},  {59, 0x7A},  {60, 0x78},  {61, 0x63},  {62, 0x76},  {63, 0x60},  {64, 0x61},
    {65, 0x62},  {66, 0x64},  {67, 0x65},  {68, 0x6D},  {69, 0x47},  {71, 0x59},  {72, 0x5B},  {73, 0x5C},
    {74, 0x4E},  {75, 0x56},  {76, 0x57},  {77, 0x58},  {78, 0x45},  {79, 0x53},  {80, 0x54},  {81, 0x55},
    {82, 0x52},  {83, 0x41},  {86, 0x0A},  {87, 0x67},  {88, 0x6F},  {96, 0x4C},  {97, 0x3E},  {98, 0x4B},
    {100, 0x3D}, {102, 0x73}, {103, 0x7E}, {104, 0x74}, {105, 0x7B}, {106, 0x7C}, {107, 0x77}, {108, 0x7D},
    {109, 0x79}, {110, 0x72}, {111, 0x75}, {113, 0x4A}, {114, 0x49}, {115, 0x48}, {117, 0x51}, {125, 0x37},
    {126, 0x36}, {138, 0x72}, {183, 0x69}, {184, 0x6B}, {185, 0x71}, {186, 0x6A}, {187, 0x40}, {188, 0x4F},
    {189, 0x50}, {190, 0x5A},
};

// Added to each row's evdev code to compare with, or produce, X key codes.
constexpr int kEvdevOffset = 8;

} // namespace

std::optional<uint16_t> macKeyCode(uint8_t xKeycode) {
    // X key code k matches the row whose evdev is k - 8, so 9 finds evdev 1. A code with no row
    // gives nullopt.
    for (const auto& p : kPairs)
        if (p.evdev + kEvdevOffset == xKeycode)
            return p.mac;
    return std::nullopt;
}

std::optional<uint8_t> xKeycode(uint16_t macKeyCode) {
    // Insert (110) and Help (138) share a code; Insert is the key PC keyboards have.
    for (const auto& p : kPairs)
        if (p.mac == macKeyCode)
            return static_cast<uint8_t>(p.evdev + kEvdevOffset);
    return std::nullopt;
}

uint64_t flagsFromXState(uint16_t state) {
    // Example: Shift plus Control gives kFlagShift | kFlagControl, bits 17 and 18. Mod2, Mod3,
    // Mod5 and button bits are ignored.
    uint64_t f = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        f |= kFlagShift;
    if (state & XCB_MOD_MASK_LOCK)
        f |= kFlagCapsLock;
    if (state & XCB_MOD_MASK_CONTROL)
        f |= kFlagControl;
    if (state & XCB_MOD_MASK_1)
        f |= kFlagOption;
    if (state & XCB_MOD_MASK_4)
        f |= kFlagCommand;
    return f;
}

uint16_t xStateFromFlags(uint64_t flags) {
    // Bits other than the five flags are dropped, and the result fits 16 bits because all five
    // masks are low X modifier bits.
    uint16_t s = 0;
    if (flags & kFlagShift)
        s |= XCB_MOD_MASK_SHIFT;
    if (flags & kFlagCapsLock)
        s |= XCB_MOD_MASK_LOCK;
    if (flags & kFlagControl)
        s |= XCB_MOD_MASK_CONTROL;
    if (flags & kFlagOption)
        s |= XCB_MOD_MASK_1;
    if (flags & kFlagCommand)
        s |= XCB_MOD_MASK_4;
    return s;
}

uint64_t modifierFlagOfKey(uint16_t mac) {
    // Each pair of codes shares one flag, so the two keys of a pair are not told apart.
    switch (mac) {
    case 0x38:
    case 0x3C:
        return kFlagShift;
    case 0x3B:
    case 0x3E:
        return kFlagControl;
    case 0x3A:
    case 0x3D:
        return kFlagOption;
    case 0x37:
    case 0x36:
        return kFlagCommand;
    case 0x39:
        return kFlagCapsLock;
    default:
        return 0;
    }
}

} // namespace ovrik::x11::keys
