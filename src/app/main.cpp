// Before any Qt header: Qt's "emit" keyword macro would eat Signal::emit.
#include "app/AppSwitching.h"
#include "app/TapUnavailableShortcuts.h"
#include "platform/qt/SingleInstance.h"
#include "core/activation/WindowActivator.h"
#include "core/apps/SystemPermissions.h"
#include "core/apps/SystemWorkspace.h"
#include "core/config/FileConfigStore.h"
#include "core/config/JsonParser.h"
#include "core/palette/CommandPaletteController.h"
#include "core/palette/SystemPaletteWindowSource.h"
#include "core/settings/SettingsStore.h"
#include "core/shell/AnalyticsClient.h"
#include "core/shell/AppDelegate.h"
#include "core/shell/LaunchAtLogin.h"
#include "core/shell/Telemetry.h"
#include "core/shell/UpdateChecker.h"
#include "core/shell/UpdatePresenter.h"
#include "core/spaces/SpaceManager.h"
#include "core/stats/SwitchStats.h"
#include "core/support/Log.h"
#include "core/windows/ElementSearch.h"
#include "core/windows/SystemWindowFinder.h"
#include "core/windows/WindowRegistry.h"
#include "core/windows/WindowServer.h"
#include "platform/linux/AutostartLoginItems.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/InotifyDirectoryWatcher.h"
#include "platform/linux/JsonUserDefaults.h"
#include "platform/linux/LinuxCrashReporter.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/linux/PosixProcessLauncher.h"
#include "platform/linux/StderrLogSink.h"
#include "platform/qt/QtRuntime.h"
#include "platform/qt/gui/QtClipboard.h"
#include "platform/qt/gui/QtHttpClient.h"
#include "platform/qt/gui/QtLocalKeyMonitor.h"
#include "platform/qt/gui/QtUrlOpener.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11KeyEventSource.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "core/switcher/KnownWindows.h"
#include "core/switcher/SearchSwitcher.h"
#include "core/theming/SystemPalette.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "core/settings/SettingsServices.h"
#include "core/settings/SettingsWindowController.h"
#include "core/shell/StatusMenuModel.h"
#include "platform/x11/X11OwnWindows.h"
#include "platform/x11/X11SpaceNotices.h"
#include "ui/menu/TrayShellUi.h"
#include "ui/settings/SettingsShortcut.h"
#include "ui/settings/SettingsWindowView.h"
#include "ui/palette/QtPalettePanelHost.h"
#include "ui/switcher/QtSwitcherOverlayHost.h"
#include "ui/updates/QtUpdatePresenterUi.h"

#include "BuildInfo.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace ovrik;

namespace {

// Why the X display cannot be used, or nothing when it can. Asked before the toolkit starts: Qt
// aborts the process when it finds no display.
std::optional<std::string> displayProblem() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return "no X display: DISPLAY is not set";
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const bool broken = xcb_connection_has_error(probe) != 0;
    xcb_disconnect(probe);
    if (broken)
        return "cannot open the X display \"" + std::string(name) + "\"";
    return std::nullopt;
}

// SIGTERM and SIGINT end the program the way "Quit Ovrik" does: the handler only writes a byte to
// this pipe, and the main loop, reading it, quits.
int quitPipe[2] = {-1, -1};

extern "C" void requestQuit(int) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(quitPipe[1], &byte, 1);
    errno = saved;
}

bool routeQuitSignals() {
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// Builds the program, runs it until it is asked to quit, and takes it down again. Everything made
// here is released before this returns, while the application and the runtime still exist.
int run(QApplication& application, qt::QtRuntime& runtime, qt::SingleInstance& instance,
        const std::shared_ptr<linux_::StderrLogSink>& logSink) {
    auto appearance = std::make_shared<qt::QtSystemAppearance>();
    // Colours named after the system's follow the desktop's palette as it changes.
    auto paletteFollower = SystemPalette::follow(appearance);

    auto connection = x11::X11Connection::open(runtime);
    if (!connection) {
        std::fprintf(stderr, "ovrik: cannot open the X display\n");
        return 1;
    }
    // Whoever still holds the connection when this function returns, its reader thread must be
    // gone before the runtime it posts to.
    struct CloseAtEnd {
        std::shared_ptr<x11::X11Connection> connection;
        ~CloseAtEnd() { connection->close(); }
    } closeAtEnd{connection};
    auto keys = x11::X11KeyEventSource::create(connection, logSink);
    auto installed = std::make_shared<linux_::DesktopEntryIndex>();
    // One grouping of windows into applications, so every backend numbers them alike.
    auto applications = std::make_shared<x11::X11Applications>(installed);
    auto accessibility = std::make_shared<x11::X11Accessibility>(connection, applications);
    auto windowServer = std::make_shared<x11::X11WindowServer>(connection, applications);
    auto displays = std::make_shared<x11::X11Displays>(connection);
    auto running = std::make_shared<x11::X11Workspace>(connection, applications);

    auto files = std::make_shared<linux_::PosixFileSystem>();
    auto defaults = std::make_shared<linux_::JsonUserDefaults>(JsonParser::parse, logSink);
    auto configStore = std::make_shared<FileConfigStore>(
        runtime, files, std::make_shared<linux_::InotifyDirectoryWatcher>(runtime),
        FileConfigStore::defaultDirectory(files->homeDirectory(), std::getenv("XDG_CONFIG_HOME")));
    auto settings = std::make_shared<SettingsStore>(configStore, files);
    SettingsStore::setShared(settings);
    auto stats = std::make_shared<SwitchStats>(defaults, installed);
    SwitchStats::setShared(stats);

    auto http = std::make_shared<qt::QtHttpClient>();
    auto opener = std::make_shared<qt::QtUrlOpener>();
    Telemetry::install(
        std::make_shared<linux_::LinuxCrashReporter>(linux_::LinuxCrashReporter::defaultFolder(), http),
        AnalyticsClient::create(runtime, http, build::kAnalyticsEndpoint),
        {build::kVersion, "", build::kCrashEndpoint, build::kAnalyticsAppId});

    const int32_t ownPid = static_cast<int32_t>(::getpid());
    auto elements = std::make_shared<ElementSearch>(accessibility, runtime.clock());
    auto windows = std::make_shared<WindowServer>(windowServer, elements);
    auto spaces =
        std::make_shared<SpaceManager>(windowServer, displays, running, elements, runtime.clock(), ownPid);
    auto activator = WindowActivator::make(runtime, windowServer, displays, running, elements, spaces);
    auto workspace = std::make_shared<SystemWorkspace>(running, installed);
    auto finder = std::make_shared<SystemWindowFinder>(accessibility, windows, elements);
    auto registry = WindowRegistry::make(runtime, running, accessibility, finder);
    WindowRegistry::setShared(registry);

    auto makeController = [&] {
        auto palette = CommandPaletteController::create(
            runtime, {std::make_shared<SystemPaletteWindowSource>(running, windows, activator, ownPid),
                      std::make_shared<QtPalettePanelHost>(runtime, running, displays, appearance),
                      SwitchStats::shared(),
                      [](const std::string&) { Telemetry::signal(Telemetry::Event::paletteShown); }});
        return SwitcherController::create(
            runtime, {workspace, running, finder, configStore, std::make_shared<RegistryKnownWindows>(registry),
                      activator, spaces, std::make_shared<QtSwitcherOverlayHost>(runtime, appearance),
                      std::make_shared<PaletteSearchSwitcher>(palette),
                      [](const std::string&) { Telemetry::signal(Telemetry::Event::switcherShown); }});
    };
    auto switching = std::make_shared<app::AppSwitching>(makeController, keys, registry);

    auto updater = std::make_shared<UpdateChecker>(
        runtime, http, defaults,
        UpdateChecker::Environment{build::kVersion, build::kUpdateManifestUrl, "",
                                   qt::QtHttpClient::systemDescription()});
    UpdateChecker::setShared(updater);
    auto updates = std::make_shared<UpdatePresenter>(
        runtime, UpdatePresenter::Dependencies{
                     updater, defaults, opener, std::make_shared<ui::QtUpdatePresenterUi>(),
                     [settings] { return settings->config().options.checkForUpdates; }, build::kVersion});
    auto loginItems = std::make_shared<linux_::AutostartLoginItems>();
    auto launchAtLogin = std::make_shared<LaunchAtLogin>(loginItems);

    auto shellUi = std::make_shared<TrayShellUi>(QString::fromUtf8(build::kVersion));

    // ---- The settings window: the panes' services, built here once, and its controller. ----
    // The delegate is made below; the settings window reaches it through this slot.
    auto delegateSlot = std::make_shared<std::weak_ptr<AppDelegate>>();
    SettingsServices settingsServices{
        .settings = settings,
        .stats = stats,
        .updates = updater,
        .permissions = std::make_shared<SystemPermissions>(accessibility),
        .loginItems = loginItems,
        .installedApplications = installed,
        .workspace = running,
        .desktops = spaces,
        .urlOpener = opener,
        // Our windows' keys read with the tap's own key-code table.
        .localKeys = std::make_shared<qt::QtLocalKeyMonitor>([](uint32_t scanCode) -> std::optional<int64_t> {
            if (scanCode > 255)
                return std::nullopt;
            return x11::keys::macKeyCode(static_cast<uint8_t>(scanCode));
        }),
        .unavailableShortcuts = std::make_shared<app::TapUnavailableShortcuts>(switching),
        .clipboard = std::make_shared<qt::QtClipboard>(),
        .systemAppearance = appearance,
        .runtime = &runtime,
        .showOnboarding =
            [delegateSlot] {
                if (auto d = delegateSlot->lock())
                    d->showOnboarding();
            },
        .version = StatusMenuModel::appVersion(build::kVersion),
        .makerUrl = build::kMakerUrl,
        .feedbackEmail = build::kFeedbackEmail,
        .spaceNotices = std::make_shared<x11::X11SpaceNotices>(connection)};
    std::shared_ptr<platform::OwnWindows> ownWindows = x11::X11OwnWindows::create(connection);
    auto settingsWindow = std::make_shared<SettingsWindowController>(defaults, [settingsServices, ownWindows] {
        return std::make_unique<SettingsWindowView>(settingsServices, ownWindows);
    });
    // Control+comma in any of our windows opens it.
    SettingsShortcut settingsShortcut([weakSettings = std::weak_ptr(settingsWindow)] {
        if (auto controller = weakSettings.lock())
            controller->show();
    });
    // ---- end of the settings window ----

    auto delegate = AppDelegate::create(
        runtime,
        {settings,
         std::make_shared<SystemPermissions>(accessibility),
         switching,
         shellUi,
         [launchAtLogin](bool on) { launchAtLogin->setEnabled(on); },
         {[updates] { updates->startUpdateChecking(); }, [updates] { updates->checkForUpdates(); },
          [updates] { updates->openLatestRelease(); }, [updates] { updates->presentWhatsNewIfUpdated(); },
          [updater] { return updater->availableVersionForPassiveUI(); }, [updates] { updates->stop(); }},
         std::make_shared<linux_::PosixProcessLauncher>(),
         [opener](const std::string& url) { return opener->open(url); },
         [] { QApplication::quit(); },
         settingsWindow});
    std::weak_ptr<AppDelegate> weak = delegate;
    *delegateSlot = delegate;
    updates->onCheckFinished = [weak] {
        if (auto d = weak.lock())
            d->updateStatusItem();
    };
    // A start meanwhile waits for the listening socket, so it is opened once launching is done.
    runtime.main().async([weak, &instance] {
        if (auto d = weak.lock())
            d->applicationDidFinishLaunching();
        instance.listen([weak] {
            if (auto d = weak.lock())
                d->applicationShouldHandleReopen();
        });
    });

    const int status = application.exec();

    delegate->applicationWillTerminate();
    // The process-wide instances would otherwise outlive the toolkit and the runtime they use.
    UpdateChecker::setShared(nullptr);
    WindowRegistry::setShared(nullptr);
    SwitchStats::setShared(nullptr);
    SettingsStore::setShared(nullptr);
    Telemetry::uninstall();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else, so that of two starts however close together only one goes on.
    qt::SingleInstance instance;
    if (!instance.isPrimary()) {
        if (instance.askRunningInstanceToReopen())
            return 0;
        std::fprintf(stderr, "ovrik: another instance is running but does not answer\n");
        return 1;
    }
    if (auto problem = displayProblem()) {
        std::fprintf(stderr, "ovrik: %s\n", problem->c_str());
        return 1;
    }
    if (!routeQuitSignals())
        std::fprintf(stderr, "ovrik: cannot route SIGTERM and SIGINT to an orderly quit\n");

    QApplication application(argc, argv);
    QApplication::setApplicationName("ovrik");
    // A tray utility: closing its last window (onboarding, an alert) must not end it; only the
    // menu's "Quit Ovrik" does.
    QApplication::setQuitOnLastWindowClosed(false);
    QSocketNotifier quitSignal(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitSignal, &QSocketNotifier::activated, [] {
        char drained[16];
        while (::read(quitPipe[0], drained, sizeof drained) > 0) {
        }
        QApplication::quit();
    });

    auto logSink = std::make_shared<linux_::StderrLogSink>();
    Log::setSink(logSink);
    int status = 0;
    {
        qt::QtRuntime runtime;
        status = run(application, runtime, instance, logSink);
        // What is still queued for the main loop may hold the last reference to an object that
        // needs the application or the runtime: run or drop it while both are here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::removePostedEvents(nullptr);
    }
    Log::setSink(nullptr);
    return status;
}
