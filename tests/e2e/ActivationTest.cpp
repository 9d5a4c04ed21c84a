// The core's window listing, desktop switching and activation driving openbox through the X11
// backends: what a switch does on a real desktop.
#include "core/activation/WindowActivator.h"
#include "core/spaces/SpaceManager.h"
#include "core/windows/SystemWindowFinder.h"
#include "e2e/OwnWindowIds.h"
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "support/EventLoop.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ovrik;

namespace {

using test::waitFor;

// Builds the X11 backends over one connection and one window table, then the same core services as
// the simulated tests, plus SpaceManager and WindowActivator.
class ActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A null connection means no X display was opened; the failed assertion ends SetUp before
        // anything uses it.
        ASSERT_TRUE(conn);
        table = x11::X11WindowTable::create(
            conn, std::make_shared<x11::X11Applications>(nullptr, test::ownWindowIds(*conn)));
        server = std::make_shared<x11::X11WindowServer>(table);
        ax = std::make_shared<x11::X11Accessibility>(table);
        workspace = std::make_shared<x11::X11Workspace>(table);
        displays = std::make_shared<x11::X11Displays>(conn);
        elements = std::make_shared<ElementSearch>(ax, rt.clock());
        finder = std::make_shared<SystemWindowFinder>(ax, std::make_shared<WindowServer>(server, elements),
                                                      elements);
        // getpid passes the test process's own pid to SpaceManager.
        spaces = std::make_shared<SpaceManager>(server, displays, workspace, elements, rt.clock(), getpid());
        activator = WindowActivator::make(rt, server, displays, workspace, elements, spaces);
    }
    void TearDown() override {
        // An activation may still be polling on its queue after the window came forward; the
        // runtime it runs on must outlive it. Main-queue work still waiting (the pointer follows a
        // desktop switch a moment later) goes with the runtime.
        EXPECT_TRUE(waitFor([&] { return !activator || activator.use_count() == 1; }));
    }
    // Finds the application of wid from the table's facts, lists that application's live windows
    // within the interactive time budget, and returns the one with that number, or nothing.
    std::optional<Window> listed(uint32_t wid) {
        // Only one id is asked for, so at(0) holds its facts.
        auto live = finder->liveWindows(table->facts(*table->clients(), {wid}).at(0).app,
                                        SystemWindowFinder::interactiveBudgetMs);
        for (auto& w : live.windows)
            if (w.id == wid)
                return w;
        return std::nullopt;
    }

    // desk is built first and destroyed last, so the X desktop outlives every service; rt comes
    // before conn because the connection is opened on it.
    test::XDesktop desk;
    qt::QtRuntime rt;
    std::shared_ptr<x11::X11Connection> conn = x11::X11Connection::open(rt);
    std::shared_ptr<x11::X11WindowTable> table;
    std::shared_ptr<x11::X11WindowServer> server;
    std::shared_ptr<x11::X11Accessibility> ax;
    std::shared_ptr<x11::X11Workspace> workspace;
    std::shared_ptr<x11::X11Displays> displays;
    std::shared_ptr<ElementSearch> elements;
    std::shared_ptr<SystemWindowFinder> finder;
    std::shared_ptr<SpaceManager> spaces;
    std::shared_ptr<WindowActivator> activator;
};

} // namespace

// The window on desktop 2 is listed with its title and a cached element even though the test runs
// elsewhere; the openbox setup is expected to give four ordered spaces.
TEST_F(ActivationTest, ListsAWindowOnAnotherDesktopWithItsElementAndTitle) {
    auto far = desk.spawnXterm("ovrik-act-far", 2);
    auto w = listed(far.window);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->title, "ovrik-act-far");
    EXPECT_TRUE(w->cachedElement.has_value()) << "found by the token search across desktops";
    EXPECT_EQ(spaces->orderedSpaces().size(), 4u);
}

TEST_F(ActivationTest, ActivatesWindowsOnTheirOwnDesktopsAndCentresThePointer) {
    auto near = desk.spawnXterm("ovrik-act-near", 0);
    auto far = desk.spawnXterm("ovrik-act-far", 2);
    desk.setDesktop(0);
    auto w = listed(far.window);
    ASSERT_TRUE(w);
    // The first activation passes true and is the one checked for the pointer landing inside the
    // window's frame; the return to desktop 0 passes false.
    activator->activate(*w, true, std::nullopt);
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == far.window && desk.currentDesktop() == 2u; }))
        << "desktop " << desk.currentDesktop();
    // Bounds were read when the window was listed; the wait below checks the pointer against that
    // frame.
    auto frame = w->bounds;
    ASSERT_TRUE(frame);
    EXPECT_TRUE(waitFor([&] {
        auto p = displays->pointerLocation();
        return p && frame->contains(*p);
    })) << "the pointer follows the switch";

    auto back = listed(near.window);
    ASSERT_TRUE(back);
    activator->activate(*back, false, std::nullopt);
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == near.window && desk.currentDesktop() == 0u; }));
}

// Positions count from 1: position 3 is desktop 2 and position 1 is desktop 0.
TEST_F(ActivationTest, SwitchesToADesktopByPosition) {
    desk.setDesktop(0);
    EXPECT_TRUE(spaces->switchToPosition(3, std::nullopt, true));
    EXPECT_EQ(desk.currentDesktop(), 2u);
    EXPECT_TRUE(spaces->switchToPosition(1, std::nullopt, true));
    EXPECT_EQ(desk.currentDesktop(), 0u);
}

// A sticky window is on all four desktops, with the current desktop listed first, so activating it
// must leave the user on desktop 2.
TEST_F(ActivationTest, AWindowOnEveryDesktopIsActivatedWhereTheUserIs) {
    auto sticky = desk.spawnXterm("ovrik-act-sticky", 0);
    desk.makeSticky(sticky.window);
    auto other = desk.spawnXterm("ovrik-act-elsewhere", 2);
    desk.setDesktop(2);
    desk.activate(other.window);
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() == other.window; }));
    auto hosting = server->spacesForWindow(sticky.window);
    ASSERT_TRUE(hosting && hosting->size() == 4u);
    EXPECT_EQ(hosting->front(), x11::X11WindowServer::spaceOfDesktop(2)) << "the current desktop first";

    auto w = listed(sticky.window);
    ASSERT_TRUE(w);
    activator->activate(*w, false, std::nullopt);
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == sticky.window; }));
    // Wait until the activator holds no other owners, so a late desktop switch would already have
    // happened before the desktop is checked.
    ASSERT_TRUE(waitFor([&] { return activator.use_count() == 1; }));
    EXPECT_EQ(desk.currentDesktop(), 2u);
}
