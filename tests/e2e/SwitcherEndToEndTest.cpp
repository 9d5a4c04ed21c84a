// The App Switcher on a real desktop: the keyboard tap's chords from xdotool, the controller, the
// window services and the activator over the X11 backends, and an overlay window that is mapped
// while a session shows it.
#include "core/activation/WindowActivator.h"
#include "core/apps/SystemWorkspace.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "core/spaces/SpaceManager.h"
#include "core/switcher/SwitcherController.h"
#include "core/windows/SystemWindowFinder.h"
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11KeyEventSource.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ovrik;

namespace {

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A plain overlay window per presentation: on top of every desktop, never focused.
struct WidgetOverlays : SwitcherOverlayHost {
    struct Panel : SwitcherOverlayPanel {
        QWidget widget;
        Panel() {
            widget.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                  Qt::WindowDoesNotAcceptFocus);
            widget.setAttribute(Qt::WA_ShowWithoutActivating);
            widget.resize(320, 120);
        }
        void present(HUDPlacement) override { widget.show(); }
        void dismiss(std::function<void()> then) override {
            widget.hide();
            if (then)
                then();
        }
        void teardown() override { widget.hide(); }
        void animateSelection(const SelectionSpring&, const std::function<void()>& change) override {
            change();
        }
        void announce(const std::string&, int) override {}
    };
    std::weak_ptr<Panel> last;
    std::shared_ptr<SwitcherOverlayPanel> makePanel(std::shared_ptr<SwitcherViewModel>) override {
        auto panel = std::make_shared<Panel>();
        last = panel;
        return panel;
    }
    void layoutPreview(std::shared_ptr<SwitcherViewModel>) override {}
    bool assistiveTechnologyActive() const override { return false; }
};

struct HeldStore : ConfigStore {
    Config config;
    std::string path = "/dev/null";
    Config current() const override { return config; }
    const std::string& fileURL() const override { return path; }
    bool fileExists() const override { return false; }
    void reload() override {}
    bool save(const Config& c) override {
        config = c;
        return true;
    }
    bool createDefaultIfMissing() override { return false; }
    void startWatching() override {}
    void stopWatching() override {}
};

class SwitcherEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(conn);
        auto server = std::make_shared<x11::X11WindowServer>(conn);
        auto ax = std::make_shared<x11::X11Accessibility>(conn);
        workspace = std::make_shared<x11::X11Workspace>(conn, nullptr);
        auto displays = std::make_shared<x11::X11Displays>(conn);
        auto elements = std::make_shared<ElementSearch>(ax, rt.clock());
        auto finder = std::make_shared<SystemWindowFinder>(
            ax, std::make_shared<WindowServer>(server, elements), elements);
        auto spaces =
            std::make_shared<SpaceManager>(server, displays, workspace, elements, rt.clock(), getpid());
        activator = WindowActivator::make(rt, server, displays, workspace, elements, spaces);
        store->config.options.centerMouseCursor = false;
        store->config.options.hudDisplayDelayMs = 0;
        controller = SwitcherController::create(rt, {std::make_shared<SystemWorkspace>(workspace, nullptr),
                                                     workspace,
                                                     finder,
                                                     store,
                                                     nullptr,
                                                     activator,
                                                     spaces,
                                                     overlays,
                                                     nullptr,
                                                     {}});
        auto source = x11::X11KeyEventSource::create(conn, nullptr);
        ASSERT_TRUE(source);
        tap = std::make_unique<SystemShortcutTap>(controller, source);
        ASSERT_TRUE(tap->start());
        // Openbox keeps Alt+Space and Alt+Escape for itself.
        ShortcutBinding xterm{"XTerm", "xterm", *ParsedShortcut::parse({"option", "t"})};
        tap->update(ShortcutMap{{xterm.shortcut, xterm}});
        tap->update(SpaceShortcutMap{{*ParsedShortcut::parse({"control", "option", "2"}), 2}});
        desk.setDesktop(0);
    }
    void TearDown() override {
        if (tap)
            tap->stop();
        tap.reset();
        controller.reset();
        // An activation still following its window to another desktop runs on the runtime's clock.
        EXPECT_TRUE(waitFor([&] { return activator.use_count() == 1; }));
    }
    static bool waitFor(const std::function<bool()>& f) {
        return test::XDesktop::waitFor(f, std::chrono::seconds(5), pump);
    }
    bool overlayMapped() {
        auto panel = overlays->last.lock();
        if (!panel)
            return false;
        auto cookie = xcb_get_window_attributes(desk.xcb(), static_cast<xcb_window_t>(panel->widget.winId()));
        auto* reply = xcb_get_window_attributes_reply(desk.xcb(), cookie, nullptr);
        bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return viewable;
    }
    bool idle() { return !controller->isSessionActive(); }

    test::XDesktop desk;
    qt::QtRuntime rt;
    std::shared_ptr<x11::X11Connection> conn = x11::X11Connection::open(rt);
    std::shared_ptr<x11::X11Workspace> workspace;
    std::shared_ptr<HeldStore> store = std::make_shared<HeldStore>();
    std::shared_ptr<WidgetOverlays> overlays = std::make_shared<WidgetOverlays>();
    std::shared_ptr<WindowActivator> activator;
    std::shared_ptr<SwitcherController> controller;
    std::unique_ptr<SystemShortcutTap> tap;
};

} // namespace

TEST_F(SwitcherEndToEndTest, QuickPressActivatesTheBoundWindow) {
    auto term = desk.spawnXterm("ovrik-switch-quick", 0);
    QWidget other;
    other.setWindowTitle("ovrik-switch-other");
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() && desk.activeWindow() != term.window; }));
    desk.xdotool({"key", "alt+t"});
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == term.window; }));
    EXPECT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_FALSE(overlays->last.lock()) << "one window and a quick press: no overlay";
}

TEST_F(SwitcherEndToEndTest, HeldChordShowsTheOverlayAndReleaseActivatesOnTheWindowsDesktop) {
    store->config.options.alwaysShowSwitcher = true;
    auto term = desk.spawnXterm("ovrik-switch-far", 2);
    desk.setDesktop(0);
    ASSERT_TRUE(waitFor([&] { return desk.currentDesktop() == 0u; }));
    desk.xdotool({"keydown", "alt"});
    desk.xdotool({"key", "t"});
    ASSERT_TRUE(waitFor([&] { return overlayMapped(); }));
    desk.xdotool({"key", "t"}); // cycles (one row: stays on it)
    EXPECT_TRUE(waitFor([&] { return controller->viewModel()->selection() == 0 && overlayMapped(); }));
    desk.xdotool({"keyup", "alt"});
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == term.window && desk.currentDesktop() == 2u; }))
        << "desktop " << desk.currentDesktop();
    EXPECT_FALSE(overlayMapped());
    EXPECT_TRUE(idle());
}

TEST_F(SwitcherEndToEndTest, EscapeCancelsWithoutActivating) {
    store->config.options.alwaysShowSwitcher = true;
    auto term = desk.spawnXterm("ovrik-switch-escape", 1);
    desk.setDesktop(0);
    ASSERT_TRUE(waitFor([&] { return desk.currentDesktop() == 0u; }));
    desk.xdotool({"keydown", "alt"});
    desk.xdotool({"key", "t"});
    ASSERT_TRUE(waitFor([&] { return overlayMapped(); }));
    desk.xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return !overlayMapped() && idle(); }));
    desk.xdotool({"keyup", "alt"});
    pump();
    EXPECT_EQ(desk.currentDesktop(), 0u);
    EXPECT_NE(desk.activeWindow(), std::optional<xcb_window_t>(term.window));
}

TEST_F(SwitcherEndToEndTest, DesktopChordSwitchesDesktopsAndRearmsTheTap) {
    int finished = 0;
    controller->onSpaceSwitchFinished = [&] {
        ++finished;
        tap->ensureEnabled();
    };
    desk.xdotool({"key", "ctrl+alt+2"});
    EXPECT_TRUE(waitFor([&] { return desk.currentDesktop() == 1u && finished == 1; }))
        << "desktop " << desk.currentDesktop();
}
