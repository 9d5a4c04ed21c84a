// Applications on a real desktop are desktop entries, not processes: xterm runs one process per
// window, our test client several windows in one process, xedit sets no _NET_WM_PID. The App
// Switcher, answered from the window registry as in the program, shows every window of the
// application whatever process owns it.
#include "core/palette/SystemPaletteWindowSource.h"
#include "e2e/SwitcherRig.h"
#include "support/EventLoop.h"

#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

using namespace ovrik;

namespace {

using test::waitFor;

class ApplicationSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShortcutBinding xterm{"XTerm", "xterm", *ParsedShortcut::parse({"option", "t"})};
        ShortcutBinding multi{"Multi", "ovrik-multi", *ParsedShortcut::parse({"option", "w"})};
        rig.store->edit([](Config& c) { c.options.actions = {"x", "m", "q"}; });
        ASSERT_TRUE(rig.start(ShortcutMap{{xterm.shortcut, xterm}, {multi.shortcut, multi}}));
        desk.setDesktop(0);
    }
    void TearDown() override { EXPECT_TRUE(rig.stop()); }

    void focus(xcb_window_t w) {
        desk.activate(w);
        ASSERT_TRUE(waitFor([&] { return desk.activeWindow() == w; }));
    }
    // Holds Alt and presses the chord's key until the overlay lists `count` rows.
    void hold(const std::string& key, size_t count) {
        desk.xdotool({"keydown", "alt"});
        desk.xdotool({"key", key});
        ASSERT_TRUE(waitFor([&] { return rig.overlayMapped() && rig.rows().size() == count; }))
            << rig.rows().size() << " rows";
    }
    // Presses the chord's key until `window` is selected; at most once per row.
    void cycleTo(const std::string& key, xcb_window_t window) {
        for (size_t i = 0; i < rig.rows().size() && selected() != window; ++i) {
            auto before = rig.selection();
            desk.xdotool({"key", key});
            ASSERT_TRUE(waitFor([&] { return rig.selection() != before; }));
        }
        ASSERT_EQ(selected(), window);
    }
    // The registry has found the application's windows, so a chord is answered without a scan.
    bool registered(xcb_window_t anyOfItsWindows, size_t count) {
        return waitFor([&] {
            auto known = rig.registry->windows(rig.appOf(anyOfItsWindows), true);
            return known && known->size() == count;
        });
    }
    xcb_window_t selected() {
        auto rows = rig.rows();
        auto s = rig.selection();
        return s >= 0 && s < int64_t(rows.size()) ? rows[size_t(s)] : 0;
    }
    static std::set<uint32_t> asSet(const std::vector<uint32_t>& v) { return {v.begin(), v.end()}; }

    test::XDesktop desk;
    test::SwitcherRig rig{true};
};

} // namespace

TEST_F(ApplicationSwitchTest, ThreeProcessesAreOneApplicationCycledInMruOrderAcrossDesktops) {
    auto a = desk.spawnXterm("ovrik-apps-a", 0);
    auto b = desk.spawnXterm("ovrik-apps-b", 1);
    auto c = desk.spawnXterm("ovrik-apps-c", 1);
    desk.setDesktop(0);
    focus(a.window);
    ASSERT_TRUE(registered(a.window, 3));

    hold("t", 3);
    EXPECT_EQ(asSet(rig.rows()), (std::set<uint32_t>{a.window, b.window, c.window}));
    EXPECT_EQ(rig.rows()[0], a.window) << "the focused window first";
    EXPECT_EQ(rig.selection(), 1) << "the selection starts on the window used before it";
    desk.xdotool({"key", "t"});
    ASSERT_TRUE(waitFor([&] { return rig.selection() == 2; }));
    desk.xdotool({"key", "t"});
    ASSERT_TRUE(waitFor([&] { return rig.selection() == 0; })) << "wraps around";
    cycleTo("t", rig.rows()[2]);
    const xcb_window_t chosen = selected();
    EXPECT_NE(chosen, a.window);
    desk.xdotool({"keyup", "alt"});
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == chosen && desk.currentDesktop() == 1u; }))
        << "desktop " << desk.currentDesktop();
    EXPECT_TRUE(waitFor([&] { return !rig.overlayMapped() && rig.idle(); }));

    // Most recently used first: the chosen window, then the one it replaced.
    ASSERT_TRUE(waitFor([&] { return rig.settled(); }));
    hold("t", 3);
    EXPECT_EQ(rig.rows()[0], chosen);
    EXPECT_EQ(rig.rows()[1], a.window);
    EXPECT_EQ(selected(), a.window);
    desk.xdotool({"keyup", "alt"});
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == a.window && desk.currentDesktop() == 0u; }))
        << "desktop " << desk.currentDesktop();
}

TEST_F(ApplicationSwitchTest, OneProcessWithManyWindowsEscapeCancelsAndReleaseCrossesDesktops) {
    auto multi = desk.spawnTestClient("ovrik-multi", "OvrikMulti",
                                      {"ovrik-multi-1", "ovrik-multi-2", "ovrik-multi-3"});
    desk.moveToDesktop(multi.windows[1], 2);
    // One more window of the application, from a process that does not say who it is.
    auto anonymous = desk.spawnTestClient("ovrik-multi", "OvrikMulti", {"ovrik-multi-anonymous"}, false);
    ASSERT_FALSE(desk.pidOf(anonymous.windows[0]));
    auto all = multi.windows;
    all.push_back(anonymous.windows[0]);
    auto front = desk.spawnXterm("ovrik-apps-front", 0);
    desk.setDesktop(0);
    focus(front.window);
    ASSERT_TRUE(registered(multi.windows[0], 4));

    hold("w", 4);
    EXPECT_EQ(asSet(rig.rows()), asSet(all));
    cycleTo("w", multi.windows[1]);
    desk.xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return !rig.overlayMapped() && rig.idle(); }));
    desk.xdotool({"keyup", "alt"});
    // Nothing is left to activate anything later.
    ASSERT_TRUE(waitFor([&] { return rig.settled(); }));
    EXPECT_EQ(desk.activeWindow(), front.window);
    EXPECT_EQ(desk.currentDesktop(), 0u);

    hold("w", 4);
    cycleTo("w", multi.windows[1]);
    desk.xdotool({"keyup", "alt"});
    EXPECT_TRUE(waitFor([&] {
        return desk.activeWindow() == multi.windows[1] && desk.currentDesktop() == 2u;
    })) << "desktop "
        << desk.currentDesktop();
}

TEST_F(ApplicationSwitchTest, ActionKeysActOnTheChosenWindowAndQuitClosesEveryProcessesWindows) {
    auto a = desk.spawnXterm("ovrik-act-a", 0);
    auto b = desk.spawnXterm("ovrik-act-b", 0);
    auto c = desk.spawnXterm("ovrik-act-c", 1);
    desk.setDesktop(0);
    focus(a.window);

    hold("t", 3);
    const xcb_window_t first = selected();
    ASSERT_NE(first, 0u);
    desk.xdotool({"key", "m"});
    EXPECT_TRUE(waitFor([&] { return desk.isHidden(first); }));
    EXPECT_TRUE(rig.overlayMapped()) << "the session goes on";
    EXPECT_EQ(selected(), first);
    desk.xdotool({"key", "x"});
    EXPECT_TRUE(waitFor([&] { return !desk.isClient(first); }));
    EXPECT_TRUE(waitFor([&] { return rig.rows().size() == 2; })) << rig.rows().size();
    EXPECT_TRUE(rig.overlayMapped());
    desk.xdotool({"key", "q"});
    EXPECT_TRUE(waitFor([&] {
        return !desk.isClient(a.window) && !desk.isClient(b.window) && !desk.isClient(c.window);
    })) << "every window of the application, in each of its processes";
    EXPECT_TRUE(waitFor([&] { return !rig.overlayMapped() && rig.idle(); }));
    desk.xdotool({"keyup", "alt"});
}

// Any client can write our process id into its _NET_WM_PID; its window stays its application's and
// is neither left out of the lists as ours nor mistaken for our own.
TEST_F(ApplicationSwitchTest, AWindowClaimingOurProcessIdIsStillAnotherApplications) {
    auto spoof = desk.spawnTestClient("ovrik-spoof", "OvrikSpoof", {"ovrik-spoof-window"});
    const xcb_window_t window = spoof.windows.at(0);
    test::XDesktop::run({"xprop", "-id", std::to_string(window), "-f", "_NET_WM_PID", "32c", "-set",
                         "_NET_WM_PID", std::to_string(getpid())});
    ASSERT_TRUE(waitFor([&] { return desk.pidOf(window) == static_cast<uint32_t>(getpid()); }));

    SystemPaletteWindowSource source(rig.workspace, rig.windows, rig.activator, getpid());
    auto listedAsItsOwn = [&] {
        auto apps = source.runningApplications();
        auto app =
            std::find_if(apps.begin(), apps.end(), [](auto& a) { return a.bundleId == "ovrik-spoof"; });
        if (app == apps.end() || app->pid == getpid())
            return false;
        auto listed = source.windows({app->pid});
        return std::any_of(listed.begin(), listed.end(), [&](auto& w) { return w.id == window; });
    };
    EXPECT_TRUE(waitFor(listedAsItsOwn));
    auto ownListed = source.windows({getpid()});
    EXPECT_FALSE(std::any_of(ownListed.begin(), ownListed.end(), [&](auto& w) { return w.id == window; }));
    // The keyboard in it does not make us the frontmost application.
    desk.activate(window);
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() == window; }));
    auto front = rig.workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_NE(front->pid, getpid());
}

TEST_F(ApplicationSwitchTest, AWindowWithoutAProcessIdIsInTheSearchSwitcherAndItsApplication) {
    auto xedit = desk.spawnProgram({"xedit"});
    const xcb_window_t window = xedit.windows.at(0);
    ASSERT_FALSE(desk.pidOf(window)) << "xedit sets no _NET_WM_PID";
    QWidget own;
    own.setWindowTitle("ovrik-apps-own");
    own.show();
    const auto ownWindow = static_cast<xcb_window_t>(own.winId());
    ASSERT_TRUE(waitFor([&] { return desk.isClient(ownWindow); }));

    SystemPaletteWindowSource source(rig.workspace, rig.windows, rig.activator, getpid());
    auto apps = source.runningApplications();
    auto app = std::find_if(apps.begin(), apps.end(), [](auto& a) { return a.bundleId == "xedit"; });
    ASSERT_NE(app, apps.end());
    EXPECT_EQ(app->name, "Xedit");
    auto listed = source.windows({app->pid});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, window);
    EXPECT_EQ(rig.finder->liveWindows(app->pid, SystemWindowFinder::interactiveBudgetMs).windows.size(), 1u);
    // Our own window stays ours, so the search switcher can leave it out.
    auto mine = std::find_if(apps.begin(), apps.end(), [](auto& a) { return a.pid == getpid(); });
    ASSERT_NE(mine, apps.end());
    auto ownListed = source.windows({getpid()});
    EXPECT_TRUE(std::any_of(ownListed.begin(), ownListed.end(), [&](auto& w) { return w.id == ownWindow; }));

    source.activateWindow(listed[0], false, std::nullopt);
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == window; }));
}
