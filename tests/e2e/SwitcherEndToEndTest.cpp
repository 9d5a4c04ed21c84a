// The App Switcher on a real desktop: the keyboard tap's chords from xdotool, the controller, the
// window services and the activator over the X11 backends, and an overlay window that is mapped
// while a session shows it.
#include "e2e/SwitcherRig.h"
#include "support/EventLoop.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace ovrik;

namespace {

using test::pump;
using test::waitFor;

// Each test starts a rig with one application chord (option+t for the xterm) and one desktop chord
// (control+option+2), begins on desktop 0, and expects the rig to stop cleanly afterwards.
class SwitcherEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Openbox keeps Alt+Space and Alt+Escape for itself.
        ShortcutBinding xterm{"XTerm", "xterm", *ParsedShortcut::parse({"option", "t"})};
        // The tests type the option token as xdotool's alt, so alt+t is the bound chord.
        ASSERT_TRUE(rig.start(ShortcutMap{{xterm.shortcut, xterm}},
                              SpaceShortcutMap{{*ParsedShortcut::parse({"control", "option", "2"}), 2}}));
        desk.setDesktop(0);
    }
    void TearDown() override { EXPECT_TRUE(rig.stop()); }
    bool overlayMapped() { return rig.overlayMapped(); }
    bool idle() { return rig.idle(); }

    test::XDesktop desk;
    test::SwitcherRig rig;
    // These aliases bind to the rig's members, which exist by now because rig is declared above
    // them.
    std::shared_ptr<test::InMemoryConfigStore>& store = rig.store;
    std::shared_ptr<test::WidgetOverlays>& overlays = rig.overlays;
    std::shared_ptr<SwitcherController>& controller = rig.controller;
    std::unique_ptr<SystemShortcutTap>& tap = rig.tap;
};

} // namespace

TEST_F(SwitcherEndToEndTest, QuickPressActivatesTheBoundWindow) {
    auto term = desk.spawnXterm("ovrik-switch-quick", 0);
    QWidget other;
    other.setWindowTitle("ovrik-switch-other");
    other.show();
    other.activateWindow();
    // Another window must hold the focus first, or activating the xterm would prove nothing.
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() && desk.activeWindow() != term.window; }));
    desk.xdotool({"key", "alt+t"});
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == term.window; }));
    EXPECT_TRUE(waitFor([&] { return idle(); }));
    // An expired weak pointer here means no overlay outlived the session.
    EXPECT_FALSE(overlays->last.lock()) << "one window and a quick press: no overlay";
}

TEST_F(SwitcherEndToEndTest, HeldChordShowsTheOverlayAndReleaseActivatesOnTheWindowsDesktop) {
    // Forces the overlay even with a single candidate, so a held chord shows it.
    store->edit([](Config& c) { c.options.alwaysShowSwitcher = true; });
    auto term = desk.spawnXterm("ovrik-switch-far", 2);
    desk.setDesktop(0);
    ASSERT_TRUE(waitFor([&] { return desk.currentDesktop() == 0u; }));
    // Alt stays down across the t presses, keeping the session open; release below commits the
    // selection.
    desk.xdotool({"keydown", "alt"});
    desk.xdotool({"key", "t"});
    ASSERT_TRUE(waitFor([&] { return overlayMapped(); }));
    // With one row, cycling wraps back to selection 0.
    desk.xdotool({"key", "t"}); // cycles (one row: stays on it)
    EXPECT_TRUE(waitFor([&] { return controller->viewModel()->selection() == 0 && overlayMapped(); }));
    desk.xdotool({"keyup", "alt"});
    // The xterm was spawned on desktop 2, so activating it must also move the user there.
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == term.window && desk.currentDesktop() == 2u; }))
        << "desktop " << desk.currentDesktop();
    EXPECT_FALSE(overlayMapped());
    EXPECT_TRUE(idle());
}

TEST_F(SwitcherEndToEndTest, EscapeCancelsWithoutActivating) {
    store->edit([](Config& c) { c.options.alwaysShowSwitcher = true; });
    auto term = desk.spawnXterm("ovrik-switch-escape", 1);
    desk.setDesktop(0);
    ASSERT_TRUE(waitFor([&] { return desk.currentDesktop() == 0u; }));
    desk.xdotool({"keydown", "alt"});
    desk.xdotool({"key", "t"});
    ASSERT_TRUE(waitFor([&] { return overlayMapped(); }));
    // Escape arrives while alt is still held, so the later release must not activate anything.
    desk.xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return !overlayMapped() && idle(); }));
    desk.xdotool({"keyup", "alt"});
    // Lets any late reaction to the release run before the checks.
    pump();
    EXPECT_EQ(desk.currentDesktop(), 0u);
    EXPECT_NE(desk.activeWindow(), std::optional<xcb_window_t>(term.window));
}

TEST_F(SwitcherEndToEndTest, DesktopChordSwitchesDesktopsAndRearmsTheTap) {
    int finished = 0;
    // Counts finished switches and re-enables the tap after each one, as the test name asks.
    controller->onSpaceSwitchFinished = [&] {
        ++finished;
        tap->ensureEnabled();
    };
    // Space 2 in the chord map is expected to land on desktop index 1.
    desk.xdotool({"key", "ctrl+alt+2"});
    EXPECT_TRUE(waitFor([&] { return desk.currentDesktop() == 1u && finished == 1; }))
        << "desktop " << desk.currentDesktop();
}
