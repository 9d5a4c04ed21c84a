// The window manager's view of the desktop as the X11 backend reads and drives it.
#include "e2e/XDesktop.h"
#include "platform/sim/SimRuntime.h"
#include "platform/x11/X11Ewmh.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace ovrik;
namespace ewmh = x11::ewmh;

class EwmhTest : public ::testing::Test {
protected:
    test::XDesktop desk;
    std::shared_ptr<sim::SimRuntime> rt = std::make_shared<sim::SimRuntime>();
    // Declared after `rt` so that it is built after it, since opening the connection uses `*rt`;
    // `conn` may come back null, which is why each test asserts it first.
    std::shared_ptr<x11::X11Connection> conn = x11::X11Connection::open(*rt);
};

TEST_F(EwmhTest, ListsClientsAcrossDesktopsWithTitlesPidsAndFrames) {
    ASSERT_TRUE(conn);
    EXPECT_TRUE(ewmh::windowManagerName(*conn).has_value());
    EXPECT_EQ(ewmh::numberOfDesktops(*conn), 4u);
    // The accented title checks that a title with a character outside ASCII comes back unchanged.
    auto a = desk.spawnXterm("ovrik-e2e-alpha é", 0);
    auto b = desk.spawnXterm("ovrik-e2e-beta", 1);
    // The two windows sit on different desktops, yet both must appear in this one list.
    auto clients = ewmh::clientListStacking(*conn);
    EXPECT_NE(std::find(clients.begin(), clients.end(), a.window), clients.end());
    EXPECT_NE(std::find(clients.begin(), clients.end(), b.window), clients.end());
    EXPECT_EQ(ewmh::windowTitle(*conn, a.window), "ovrik-e2e-alpha é");
    EXPECT_EQ(ewmh::windowPid(*conn, b.window), static_cast<uint32_t>(b.pid));
    EXPECT_EQ(ewmh::windowDesktop(*conn, b.window), 1u);
    auto cls = ewmh::windowClass(*conn, a.window);
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->className, "XTerm");
    auto frame = ewmh::frameGeometry(*conn, a.window);
    ASSERT_TRUE(frame);
    // Only lower bounds are checked, because the test does not fix the terminal's exact size.
    EXPECT_GT(frame->width, 100);
    EXPECT_GT(frame->height, 50);
}

// The window manager does not follow an activation to another desktop by itself: the desktop is
// switched first, then the window activated.
TEST_F(EwmhTest, SwitchingDesktopThenActivatingFocusesAWindowElsewhere) {
    ASSERT_TRUE(conn);
    auto b = desk.spawnXterm("ovrik-e2e-far", 2);
    // Desktop 0 is made current so that the switch to desktop 2 is a real change.
    desk.setDesktop(0);
    ewmh::requestCurrentDesktop(*conn, 2);
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.currentDesktop() == 2u; }));
    // The activation is sent only once the switch has been seen.
    ewmh::requestActivate(*conn, b.window);
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == b.window; }));
}

TEST_F(EwmhTest, MinimizeAndCloseGoThroughTheWindowManager) {
    ASSERT_TRUE(conn);
    auto a = desk.spawnXterm("ovrik-e2e-min", 0);
    ewmh::requestMinimize(*conn, a.window);
    auto hidden = conn->ewmh()->_NET_WM_STATE_HIDDEN;
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return ewmh::hasState(*conn, a.window, hidden); }));
    // Activating the minimized window is what restores it, so the hidden state must clear.
    ewmh::requestActivate(*conn, a.window);
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return !ewmh::hasState(*conn, a.window, hidden); }));
    ewmh::requestClose(*conn, a.window);
    // Closing goes through the window manager and happens later, so the window's existence is
    // polled.
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return !ewmh::windowExists(*conn, a.window); }));
}
