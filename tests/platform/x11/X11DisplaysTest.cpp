/*
 * Checks on a test X desktop that X11Displays reports the first screen at the origin with its
 * size, moves the pointer where asked, and turns posted gesture events into desktop steps that
 * stop at the first desktop.
 */
#include "platform/x11/X11Displays.h"
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"

#include <gtest/gtest.h>

using namespace ovrik;

TEST(X11Displays, ScreensPointerAndDesktopSteps) {
    test::XDesktop desk;
    qt::QtRuntime rt;
    auto conn = x11::X11Connection::open(rt);
    ASSERT_TRUE(conn);
    x11::X11Displays displays(conn);
    auto screens = displays.screens();
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens[0].bounds.x, 0);
    EXPECT_EQ(screens[0].bounds.y, 0);
    EXPECT_EQ(screens[0].bounds.width, 1600);
    EXPECT_EQ(screens[0].frame.height, 1000);
    EXPECT_LE(screens[0].visibleFrame.height, screens[0].frame.height);

    displays.warpPointer({300, 200});
    // Polled until it holds, since the warp need not show at once.
    EXPECT_TRUE(test::XDesktop::waitFor([&] {
        return displays.pointerLocation() == platform::Point{300, 200};
    }));

    // Each step is three events carrying phases 1, 2 and 4 with the sign; burst(+1, 2) gives six
    // events.
    auto burst = [](double sign, int steps) {
        std::vector<platform::GestureEvent> events;
        for (int g = 0; g < steps; ++g)
            for (int64_t phase : {1, 2, 4}) {
                platform::GestureEvent e;
                e.integerFields = {{132, phase}};
                e.doubleFields = {{124, sign}};
                events.push_back(e);
            }
        return events;
    };
    desk.setDesktop(0);
    // From desktop 0, two forward steps should land on desktop 2.
    displays.postGestureEvents(burst(+1, 2));
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.currentDesktop() == 2u; }));
    displays.postGestureEvents(burst(-1, 5)); // stops at the first desktop
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.currentDesktop() == 0u; }));
}
