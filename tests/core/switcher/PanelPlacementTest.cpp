#include "core/switcher/PanelPlacement.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

using namespace panel_placement;

const std::vector<ScreenFrames> sideBySide = {
    {{0, 0, 1000, 800}, {0, 25, 1000, 775}},
    {{1000, 0, 1200, 900}, {1000, 0, 1200, 900}},
};

TEST(PanelPlacement, ChoosesTheScreen) {
    // The menu-bar screen is the first one, wherever the pointer is.
    EXPECT_EQ(targetScreen(HUDPlacement::menuBarScreen, sideBySide, {1500, 100}, 0), 0u);
    EXPECT_EQ(targetScreen(HUDPlacement::mouseScreen, sideBySide, {1500, 100}, 0), 1u);
    EXPECT_EQ(menuBarScreen({}, std::nullopt), std::nullopt);
    EXPECT_EQ(mouseScreen(sideBySide, {1500, 100}, 0), 1u);
    // On the shared edge the screen to the right holds the point.
    EXPECT_EQ(mouseScreen(sideBySide, {1000, 100}, 0), 1u);
    // Outside every screen the main screen is used.
    EXPECT_EQ(mouseScreen(sideBySide, {500, 900}, 0), 0u);
    EXPECT_EQ(mouseScreen(sideBySide, {500, 900}, std::nullopt), std::nullopt);
    // A second screen stacked on the main one: the main screen's top row of pixels (global y 0,
    // screen-space y 800) is the main screen's, the second screen's bottom row its own.
    const std::vector<ScreenFrames> stacked = {
        {{0, 0, 1000, 800}, {0, 0, 1000, 800}},
        {{0, 800, 1000, 800}, {0, 800, 1000, 800}},
    };
    EXPECT_EQ(mouseScreen(stacked, {500, 800}, std::nullopt), 0u);
    EXPECT_EQ(mouseScreen(stacked, {500, 801}, std::nullopt), 1u);
    EXPECT_EQ(mouseScreen(stacked, {500, 1600}, std::nullopt), 1u);
    EXPECT_EQ(mouseScreen(stacked, {500, 0}, std::nullopt), std::nullopt);
    // Overlapping frames: the first in list order wins.
    EXPECT_EQ(mouseScreen({sideBySide[1], sideBySide[1]}, {1500, 100}, 0), 0u);
}

TEST(PanelPlacement, CentresInTheVisibleFrameAndStaysInside) {
    struct Case {
        std::optional<ScreenRect> visible;
        double w, h;
        ScreenRect expected;
    } cases[] = {
        {ScreenRect{0, 25, 1000, 800}, 400, 300, {300, 275, 400, 300}},
        {ScreenRect{0, 25, 1000, 800}, 1200, 300, {0, 275, 1200, 300}},  // wider: at the left edge
        {ScreenRect{0, 25, 1000, 800}, 400, 1000, {300, 25, 400, 1000}}, // taller: at the bottom edge
        {ScreenRect{1000, 0, 1200, 900}, 400, 300, {1400, 300, 400, 300}},
        {std::nullopt, 400, 300, {0, 0, 400, 300}},
    };
    for (auto& c : cases)
        EXPECT_EQ(frame(c.visible, c.w, c.h), c.expected);
    EXPECT_DOUBLE_EQ(maxPanelHeight({0, 25, 1000, 800}), 776);
}

} // namespace
} // namespace ovrik
