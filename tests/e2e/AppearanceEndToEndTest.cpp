// The appearance pane on a real desktop: a theme chosen with the real pointer in the settings
// window reaches the configuration file, and the next App Switcher overlay, drawn by the real
// overlay host from that same file, wears it without a restart.
#include "core/activation/WindowActivator.h"
#include "core/apps/SystemWorkspace.h"
#include "core/config/FileConfigStore.h"
#include "core/config/JsonParser.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsWindowController.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "core/spaces/SpaceManager.h"
#include "core/switcher/SwitcherController.h"
#include "core/windows/SystemWindowFinder.h"
#include "e2e/OwnWindowIds.h"
#include "e2e/XDesktop.h"
#include "platform/linux/InotifyDirectoryWatcher.h"
#include "platform/linux/JsonUserDefaults.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/qt/QtRuntime.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11KeyEventSource.h"
#include "platform/x11/X11OwnWindows.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "support/EventLoop.h"
#include "support/TempHome.h"
#include "ui/settings/AppearanceSettingsView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowView.h"
#include "ui/settings/ThemeSwatchCard.h"
#include "ui/switcher/QtSwitcherOverlayHost.h"
#include "ui/switcher/SwitcherView.h"

#include <QApplication>
#include <QScrollArea>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ovrik {
namespace {

using test::pump;
using test::waitFor;

// The overlay on screen: the one switcher view that is shown (a preview's never is).
SwitcherView* shownOverlay() {
    // Scans every live widget on each call instead of keeping a pointer, so it returns null once
    // the overlay host has hidden its view; the waitFor loops below poll on exactly that.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* view = dynamic_cast<SwitcherView*>(w); view && view->isVisible())
            return view;
    return nullptr;
}

// Builds the whole X11 switcher stack and a settings window over one SettingsStore and one
// FileConfigStore, so a choice made in the pane and the look of the next overlay come from the
// same configuration.
class AppearanceEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        // Without a display nothing below can run; an ASSERT in SetUp ends the test before any
        // member touches the null connection.
        ASSERT_TRUE(connection);
        configStore = std::make_shared<FileConfigStore>(
            runtime, files, std::make_shared<linux_::InotifyDirectoryWatcher>(runtime));
        settings = std::make_shared<SettingsStore>(configStore, files);
        // Starting from followSystem gives the first overlay the system glass look that the test
        // later sees replaced; the other options make the overlay appear at once for the single
        // xterm and leave the pointer where xdotool puts it.
        settings->update([](Config& c) {
            c.options.alwaysShowSwitcher = true;
            c.options.hudDisplayDelayMs = 0;
            c.options.centerMouseCursor = false;
            c.options.appearance.themePreset = ThemePreset::followSystem;
        });

        auto table = x11::X11WindowTable::create(
            connection, std::make_shared<x11::X11Applications>(nullptr, test::ownWindowIds(*connection)));
        auto server = std::make_shared<x11::X11WindowServer>(table);
        auto ax = std::make_shared<x11::X11Accessibility>(table);
        auto workspace = std::make_shared<x11::X11Workspace>(table);
        auto displays = std::make_shared<x11::X11Displays>(connection);
        auto elements = std::make_shared<ElementSearch>(ax, runtime.clock());
        auto windows = std::make_shared<WindowServer>(server, elements);
        auto finder = std::make_shared<SystemWindowFinder>(ax, windows, elements);
        auto spaces =
            std::make_shared<SpaceManager>(server, displays, workspace, elements, runtime.clock(), getpid());
        activator = WindowActivator::make(runtime, server, displays, workspace, elements, spaces);
        controller = SwitcherController::create(
            runtime, {.workspace = std::make_shared<SystemWorkspace>(workspace, nullptr),
                      .runningApplications = workspace,
                      .windowFinder = finder,
                      .settings = settings,
                      .registry = nullptr,
                      .activator = activator,
                      .spaces = spaces,
                      .overlays = std::make_shared<QtSwitcherOverlayHost>(
                          runtime, desktopLook, std::make_shared<x11::X11Compositor>(connection)),
                      .palette = nullptr,
                      .stats = nullptr,
                      .reportUsage = {}});
        auto source = x11::X11KeyEventSource::create(connection, nullptr);
        ASSERT_TRUE(source);
        tap = std::make_unique<SystemShortcutTap>(controller, source);
        // The tap must be running before any xdotool chord, or the key presses never reach the
        // controller and showOverlay finds nothing.
        ASSERT_TRUE(tap->start());
        // Openbox keeps Alt+Space and Alt+Escape for itself.
        ShortcutBinding xterm{"XTerm", "xterm", *ParsedShortcut::parse({"option", "t"})};
        // Only Alt+T is bound, to xterm, which is the chord showOverlay presses.
        tap->update(ShortcutMap{{xterm.shortcut, xterm}});

        services.settings = settings;
        services.runtime = &runtime;
        services.systemAppearance = desktopLook;
        services.version = "1.0.0";
        // The factory runs when the window is first shown and records a raw pointer in view; the
        // controller owns the widget, so view is valid only while window lives.
        window = std::make_shared<SettingsWindowController>(
            std::make_shared<linux_::JsonUserDefaults>(runtime, JsonParser::parse, nullptr), [this] {
                auto w =
                    std::make_unique<SettingsWindowView>(services, x11::X11OwnWindows::create(connection));
                view = w.get();
                return w;
            });
    }
    // The tap stops first so no late key starts a new session; the window is hidden and released
    // before waiting out the controller.
    void TearDown() override {
        if (tap)
            tap->stop();
        if (view)
            view->hide();
        window.reset();
        // An activation still following its window runs on the runtime's clock.
        waitFor([&] { return controller && !controller->isSessionActive() && activator.use_count() <= 2; });
    }

    bool fileSays(const std::string& text) {
        // Rereads the whole file on every call so waitFor polls the disk, not a cache; the match
        // is a plain substring, so it depends on the codec writing one space after the colon.
        std::ifstream in(configStore->fileURL());
        std::stringstream s;
        s << in.rdbuf();
        return s.str().find(text) != std::string::npos;
    }
    // Holds the chord until the overlay is on screen, then lets go; returns what it showed.
    std::optional<SwitcherLook> showOverlay() {
        // Alt stays down while the overlay is looked for, since releasing it ends the session; the
        // look is copied before the release.
        desk.xdotool({"keydown", "alt"});
        desk.xdotool({"key", "t"});
        std::optional<SwitcherLook> look;
        if (waitFor([&] { return shownOverlay() != nullptr; }))
            look = shownOverlay()->look();
        desk.xdotool({"keyup", "alt"});
        // Waiting for the session to end keeps the next showOverlay from landing in a session that
        // is still closing.
        waitFor([&] { return !controller->isSessionActive() && shownOverlay() == nullptr; });
        return look;
    }

    // A configuration file and defaults of this test's own, gone with it.
    test::TempHome home;
    // Members are built in declaration order: home redirects HOME before the stores resolve their
    // paths, and runtime exists before the connection opened with it.
    test::XDesktop desk;
    qt::QtRuntime runtime;
    std::shared_ptr<x11::X11Connection> connection = x11::X11Connection::open(runtime);
    std::shared_ptr<linux_::PosixFileSystem> files = std::make_shared<linux_::PosixFileSystem>();
    std::shared_ptr<platform::SystemAppearance> desktopLook = std::make_shared<qt::QtSystemAppearance>();
    std::shared_ptr<FileConfigStore> configStore;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<WindowActivator> activator;
    std::shared_ptr<SwitcherController> controller;
    std::unique_ptr<SystemShortcutTap> tap;
    SettingsServices services;
    std::shared_ptr<SettingsWindowController> window;
    SettingsWindowView* view = nullptr;
};

TEST_F(AppearanceEndToEndTest, APresetChosenInThePaneDressesTheNextOverlay) {
    // Switching to desktop 0, where the xterm was spawned, gives the overlay a window to list.
    auto term = desk.spawnXterm("ovrik-appearance", 0);
    desk.setDesktop(0);
    ASSERT_TRUE(waitFor([&] { return desk.currentDesktop() == 0u; }));

    const auto before = showOverlay();
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->usesSystemGlass);

    // Opens the window directly on the appearance pane by its identifier.
    window->show(std::string("switcherAppearance"));
    ASSERT_TRUE(waitFor([&] { return view && view->isVisible(); }));
    auto* pane = dynamic_cast<AppearanceSettingsView*>(view->shell()->paneView());
    ASSERT_NE(pane, nullptr);
    ThemeSwatchCard* gruvbox = pane->swatch(ThemePreset::gruvbox);
    // The gruvbox card can lie below the visible part of the scroll area; scrolling it into view
    // is needed before a real click can reach it.
    pane->scrollArea()->ensureWidgetVisible(gruvbox);
    ASSERT_TRUE(waitFor([&] { return gruvbox->isVisible(); }));
    pump();
    // In the window's own terms: the manager may still be placing a window just shown.
    QWidget* top = gruvbox->window();
    ASSERT_TRUE(waitFor([&] { return top->windowHandle() && top->windowHandle()->isExposed(); }));
    // The point is relative to the top-level window, which is what xdotool's --window form
    // expects, so a window still being moved by the manager is hit anyway.
    const QPoint at = gruvbox->mapTo(top, gruvbox->rect().center());
    desk.xdotool({"mousemove", "--window", std::to_string(top->winId()), std::to_string(at.x()),
                  std::to_string(at.y()), "click", "1"});
    // Checking the file first proves that the click went through the settings store to disk; the
    // card's selected state is checked after that.
    ASSERT_TRUE(waitFor([&] { return fileSays("\"theme-preset\": \"gruvbox\""); }));
    EXPECT_TRUE(waitFor([&] { return gruvbox->isSelected(); }));

    // The controller reads the same SettingsStore, so this overlay should show gruvbox with no
    // restart in between.
    const auto after = showOverlay();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->usesSystemGlass);
    Appearance gruvboxLook = Appearance::defaultValue();
    gruvboxLook.themePreset = ThemePreset::gruvbox;
    // The expected look is resolved from the default appearance with only the preset changed; only
    // cardTop and accent are compared with it.
    const SwitcherLook expected = SwitcherLook::resolve(gruvboxLook, *desktopLook, true, false);
    EXPECT_EQ(after->cardTop, expected.cardTop);
    EXPECT_EQ(after->accent, expected.accent);
    desk.kill(term);
}

} // namespace
} // namespace ovrik
