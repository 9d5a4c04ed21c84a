#include "core/palette/PalettePlacement.h"

#include <gtest/gtest.h>

using namespace ovrik;

TEST(PalettePlacement, CentresNearTheTopOfTheChosenScreensVisibleArea) {
    // Main screen 1000x800 with a 25-point top bar; a second screen to its right, 800x600,
    // bottom-aligned, without bars.
    const std::vector<platform::Screen> screens = {
        {"main", {0, 0, 1000, 800}, {0, 0, 1000, 800}, {0, 0, 1000, 775}},
        {"side", {1000, 200, 800, 600}, {1000, 0, 800, 600}, {1000, 0, 800, 600}},
    };
    const platform::Size size{640, 200};
    struct Case {
        HUDPlacement placement;
        std::optional<platform::Point> pointer;
        std::vector<platform::Screen> screens;
        platform::Rect frame;
    };
    const auto onMain = platform::Rect{180, 775 - 200 - 0.18 * 775, 640, 200};
    const auto onSide = platform::Rect{1080, 600 - 200 - 0.18 * 600, 640, 200};
    const Case cases[] = {
        {HUDPlacement::mouseScreen, platform::Point{1200, 500}, screens, onSide},
        {HUDPlacement::mouseScreen, platform::Point{10, 10}, screens, onMain},
        // On the shared edge the screen to the right holds the pointer, as for the switcher.
        {HUDPlacement::mouseScreen, platform::Point{1000, 500}, screens, onSide},
        {HUDPlacement::mouseScreen, platform::Point{999, 500}, screens, onMain},
        {HUDPlacement::menuBarScreen, platform::Point{1200, 500}, screens, onMain},
        {HUDPlacement::mouseScreen, platform::Point{5000, 5000}, screens, onMain}, // on no screen
        {HUDPlacement::mouseScreen, std::nullopt, screens, onMain},
        {HUDPlacement::mouseScreen, platform::Point{0, 0}, {}, platform::Rect{0, -0.18 * 200, 640, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PalettePlacement::frame(c.placement, c.screens, c.pointer, size), c.frame);
    // In the global display space the panel's top lies 18 % of 600 below the side screen's top.
    EXPECT_EQ(PalettePlacement::toGlobal(onSide, screens), (platform::Rect{1080, 200 + 108, 640, 200}));
}
