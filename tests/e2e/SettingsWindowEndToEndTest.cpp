// The settings window on a real desktop: opened by a second start of the program, by the tray
// menu and by the controller, moved to the desktop the user is on, brought back from the
// minimised state, and a switch flipped in a pane reaching the configuration file and the
// configuration the switching engine reads.
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsWindowController.h"
#include "e2e/SettingsWindowRig.h"
#include "e2e/XDesktop.h"
#include "platform/sim/SimUserDefaults.h"
#include "platform/x11/X11OwnWindows.h"
#include "support/EventLoop.h"
#include "ui/design/GradientSwitch.h"
#include "ui/menu/OwnWindowFocus.h"
#include "ui/menu/StatusMenu.h"
#include "ui/menu/TrayShellUi.h"
#include "ui/settings/AppSwitcherBehaviorView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowView.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace ovrik {
namespace {

using test::waitFor;

class SettingsWindowEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        // The program's single-instance socket lives in the runtime folder: a private one, so
        // no other Ovrik on this machine answers our second start.
        runtimeDir = std::filesystem::temp_directory_path() / ("ovrik-e2e-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(runtimeDir);
        std::filesystem::permissions(runtimeDir, std::filesystem::perms::owner_all);
        savedRuntime = std::getenv("XDG_RUNTIME_DIR")
                           ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR"))
                           : std::nullopt;
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    }
    void TearDown() override {
        if (savedRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir, ignored);
    }

    // A window of process `pid` with that title.
    std::optional<xcb_window_t> clientTitled(const std::string& title, pid_t pid) {
        for (xcb_window_t w : desk.clients())
            if (desk.title(w) == title && desk.pidOf(w) == uint32_t(pid))
                return w;
        return std::nullopt;
    }
    // Shown to the user: managed, on the current desktop, not minimised and active.
    bool inFront(xcb_window_t w) {
        return desk.isClient(w) && !desk.isHidden(w) && desk.desktopOf(w) == desk.currentDesktop() &&
               desk.activeWindow() == w;
    }

    test::XDesktop desk;
    std::filesystem::path runtimeDir;
    std::optional<std::string> savedRuntime;
};

TEST_F(SettingsWindowEndToEndTest, ASecondStartOpensTheSettingsOnTheCurrentDesktopAndBringsThemBack) {
    const std::string program = std::string(OVRIK_BINARY_DIR) + "/src/ovrik";
    ASSERT_TRUE(std::filesystem::exists(program));
    const pid_t first = test::XDesktop::spawn({program});
    ASSERT_GT(first, 0);
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{first};
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(test::XDesktop::instanceSocket(runtimeDir)); }));

    // Another application has the focus on the desktop the user is on.
    desk.setDesktop(2);
    const auto other = desk.spawnXterm("other application", 2);
    desk.activate(other.window);
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() == other.window; }));
    ASSERT_EQ(test::XDesktop::run({program}), 0); // handed over to the running program
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(waitFor([&] { return (window = clientTitled("Ovrik Settings", first)).has_value(); }));
    EXPECT_TRUE(waitFor([&] { return inFront(*window); }));
    EXPECT_EQ(desk.desktopOf(*window), 2u);

    // Minimised, and the user is elsewhere: the next start brings it to them.
    desk.xdotool({"windowminimize", std::to_string(*window)});
    ASSERT_TRUE(waitFor([&] { return desk.isHidden(*window); }));
    desk.setDesktop(0);
    ASSERT_EQ(test::XDesktop::run({program}), 0);
    EXPECT_TRUE(waitFor([&] { return inFront(*window); }));
    EXPECT_EQ(desk.desktopOf(*window), 0u);

    // Closed: hidden, and the next start shows it again (the toolkit gives it a new native window).
    test::XDesktop::run({"wmctrl", "-i", "-c", std::to_string(*window)});
    ASSERT_TRUE(waitFor([&] { return !clientTitled("Ovrik Settings", first); }));
    desk.setDesktop(1);
    ASSERT_EQ(test::XDesktop::run({program}), 0);
    ASSERT_TRUE(waitFor([&] { return (window = clientTitled("Ovrik Settings", first)).has_value(); }));
    EXPECT_TRUE(waitFor([&] { return inFront(*window); }));
    EXPECT_EQ(desk.desktopOf(*window), 1u);
}

// The window and its controller in this process, over a real configuration file.
class SettingsWindowInProcessTest : public SettingsWindowEndToEndTest {
protected:
    void SetUp() override {
        SettingsWindowEndToEndTest::SetUp();
        ASSERT_TRUE(rig.connection);
        rig.makeSettings();
    }
    void TearDown() override {
        rig.close();
        SettingsWindowEndToEndTest::TearDown();
    }

    test::SettingsWindowRig rig;
};

TEST_F(SettingsWindowInProcessTest, ClosingThenShowingReturnsHome) {
    desk.setDesktop(3);
    rig.controller->show(std::string("help"));
    ASSERT_TRUE(waitFor([&] { return inFront(rig.windowId()); }));
    EXPECT_EQ(rig.view->shell()->selection(), SettingsPane::help);

    test::XDesktop::run({"wmctrl", "-i", "-c", std::to_string(rig.windowId())});
    ASSERT_TRUE(waitFor([&] { return !rig.view->isVisible(); }));
    EXPECT_TRUE(rig.controller->wasClosed());
    rig.controller->show();
    EXPECT_TRUE(waitFor([&] { return inFront(rig.windowId()); }));
    EXPECT_EQ(rig.view->shell()->selection(), SettingsPane::home);
}

// A frame saved at the top of the screen comes back with its title bar on the screen (the saved
// frame is the window manager's frame, not the content below the title bar) and at its size.
TEST_F(SettingsWindowInProcessTest, ARestoredFrameKeepsItsTitleBarOnTheScreen) {
    auto defaults = std::make_shared<sim::SimUserDefaults>();
    defaults->setValue(SettingsWindowController::kFrameKey,
                       {{"x", 60}, {"y", 0}, {"width", 900}, {"height", 600}});
    rig.controller = std::make_shared<SettingsWindowController>(defaults, [this] {
        auto w =
            std::make_unique<SettingsWindowView>(rig.services, x11::X11OwnWindows::create(rig.connection));
        rig.view = w.get();
        return w;
    });
    rig.controller->show();
    ASSERT_TRUE(waitFor([&] { return inFront(rig.windowId()); }));
    // Framed by the window manager, then placed again.
    EXPECT_TRUE(waitFor([&] { return rig.view->frameGeometry() != rig.view->geometry(); }));
    EXPECT_TRUE(waitFor([&] { return rig.view->frameGeometry() == QRect(60, 0, 900, 600); }))
        << rig.view->frameGeometry().x() << "," << rig.view->frameGeometry().y() << " "
        << rig.view->frameGeometry().width() << "x" << rig.view->frameGeometry().height();
    EXPECT_GT(rig.view->geometry().top(), 0) << "the title bar is above the content";
}

TEST_F(SettingsWindowInProcessTest, TheTrayMenusSettingsRowOpensIt) {
    pid_t trayer = -1;
    const char* own = std::getenv("OVRIK_XSESSION_TRAY");
    if (!own || std::strcmp(own, "1") != 0)
        trayer = test::XDesktop::spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                        "--width", "120", "--height", "24"});
    struct Stop {
        pid_t pid;
        ~Stop() {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } stop{trayer};

    TrayShellUi shell("1.0.0");
    StatusMenuActions actions;
    actions.openSettings = [this] { rig.controller->show(); };
    shell.createStatusItem(actions);
    shell.updateStatusItem({true, 0, std::nullopt});
    StatusMenu& menu = *shell.statusMenu();
    ASSERT_TRUE(waitFor([&] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    ASSERT_TRUE(waitFor([&] { return menu.trayIcon()->geometry().isValid(); }));
    // The icon's window is embedded in the tray host; the pointer is moved relative to it.
    const QRect icon = menu.trayIcon()->geometry();
    xcb_window_t iconWindow = XCB_NONE;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->isVisible() && w->size() == icon.size())
            iconWindow = static_cast<xcb_window_t>(w->winId());
    ASSERT_NE(iconWindow, XCB_NONE);
    desk.xdotool({"mousemove", "--window", std::to_string(iconWindow), std::to_string(icon.width() / 2),
                  std::to_string(icon.height() / 2), "click", "1"});
    ASSERT_TRUE(waitFor([&] { return menu.menu()->isVisible(); }));
    QAction* settings = nullptr;
    for (auto* a : menu.menu()->actions())
        if (a->text() == "Settings\u2026")
            settings = a;
    ASSERT_NE(settings, nullptr);
    const QPoint at = menu.menu()->mapToGlobal(menu.menu()->actionGeometry(settings).center());
    desk.xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    ASSERT_TRUE(waitFor([&] { return rig.view != nullptr && rig.view->isVisible(); }));
    EXPECT_TRUE(waitFor([&] { return inFront(rig.windowId()); }));
}

// Every window the program opens at the user's request takes the keyboard from the application
// the user was in: the welcome window asked for again while another application's window is in
// front, and from another desktop (asked for as an application asks, it stayed on its desktop and
// the keyboard with the other window); and the window that says a file could not be opened,
// which Enter then closes.
TEST_F(SettingsWindowInProcessTest, EveryWindowItOpensTakesTheKeyboard) {
    const auto other = desk.spawnXterm("typing here", desk.currentDesktop());
    TrayShellUi shell("1.0.0");
    shell.wireOnboarding({nullptr, nullptr, [&] { shell.closeOnboarding(); }});
    shell.showOnboarding();
    QWidget* welcome = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Welcome to Ovrik")
            welcome = w;
    ASSERT_NE(welcome, nullptr);
    const auto welcomeWindow = static_cast<xcb_window_t>(welcome->winId());
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() == welcomeWindow; }));
    // From here on, as in the program: every window shown or asked for again is asked for as
    // the user's request. (Installed once the first window has settled, so that no request of
    // its showing is still on its way when the user goes elsewhere below.)
    OwnWindowFocus focus(x11::X11OwnWindows::create(rig.connection));
    // The user goes to another application, then asks for the welcome window again; and again
    // from another desktop, where it comes to them.
    desk.activate(other.window);
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() == other.window; }));
    shell.showOnboarding();
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == welcomeWindow; }));
    const unsigned home = desk.currentDesktop();
    desk.setDesktop(home + 1);
    ASSERT_TRUE(waitFor([&] { return desk.currentDesktop() == home + 1; }));
    shell.showOnboarding();
    EXPECT_TRUE(waitFor(
        [&] { return desk.activeWindow() == welcomeWindow && desk.desktopOf(welcomeWindow) == home + 1; }));
    shell.closeOnboarding();
    desk.setDesktop(home);
    ASSERT_TRUE(waitFor([&] { return desk.currentDesktop() == home; }));

    desk.activate(other.window);
    ASSERT_TRUE(waitFor([&] { return desk.activeWindow() == other.window; }));
    shell.tellUser("Ovrik couldn't open its configuration file",
                   "No program is set to open it (xdg-open ended with status 3).");
    QPointer<QMessageBox> box;
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w);
            b && b->objectName() == "ovrik-message" && b->isVisible())
            box = b;
    ASSERT_TRUE(box);
    const auto boxWindow = static_cast<xcb_window_t>(box->winId());
    EXPECT_TRUE(waitFor([&] { return desk.activeWindow() == boxWindow && box && box->isActiveWindow(); }));
    desk.xdotool({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return !box || !box->isVisible(); }));
    if (box)
        box->close();
    desk.kill(other);
}

TEST_F(SettingsWindowInProcessTest, AFlippedSwitchLandsInTheFileAndInTheConfigurationInForce) {
    rig.controller->show(std::string("switcherBehavior"));
    ASSERT_TRUE(waitFor([&] { return inFront(rig.windowId()); }));
    auto* pane = dynamic_cast<AppSwitcherBehaviorView*>(rig.view->shell()->paneView());
    ASSERT_NE(pane, nullptr);
    GradientSwitch* always = pane->switches().back();
    ASSERT_FALSE(always->isChecked());
    ASSERT_FALSE(rig.configStore->current().options.alwaysShowSwitcher);

    rig.click(always);
    auto fileSays = [&](const std::string& text) {
        std::ifstream in(rig.configStore->fileURL());
        std::stringstream s;
        s << in.rdbuf();
        return s.str().find(text) != std::string::npos;
    };
    EXPECT_TRUE(waitFor([&] { return fileSays("\"always-show-switcher\": true"); }));
    // What the switching engine reads on its next chord, without a restart.
    EXPECT_TRUE(rig.configStore->current().options.alwaysShowSwitcher);
    EXPECT_TRUE(always->isChecked());

    // And a hand edit of the file shows in the pane.
    std::string text;
    {
        std::ifstream in(rig.configStore->fileURL());
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    text.replace(text.find("\"always-show-switcher\": true"), 28, "\"always-show-switcher\": false");
    ASSERT_TRUE(rig.files->writeAtomically(rig.configStore->fileURL(), text));
    EXPECT_TRUE(waitFor([&] { return !always->isChecked(); }));
}

} // namespace
} // namespace ovrik
