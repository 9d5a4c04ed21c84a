// Before any Qt header: Qt's "emit" keyword macro would eat Signal::emit.
#include "app/ProgramGraph.h"

#include "app/TapUnavailableShortcuts.h"
#include "core/activation/WindowActivator.h"
#include "core/apps/SystemPermissions.h"
#include "core/apps/SystemWorkspace.h"
#include "core/config/FileConfigStore.h"
#include "core/config/JsonParser.h"
#include "core/palette/CommandPaletteController.h"
#include "core/palette/SystemPaletteWindowSource.h"
#include "core/settings/DesktopFacts.h"
#include "core/settings/SettingsServices.h"
#include "core/shell/AnalyticsClient.h"
#include "core/shell/LaunchAtLogin.h"
#include "core/shell/StatusMenuModel.h"
#include "core/shell/Telemetry.h"
#include "core/spaces/SpaceManager.h"
#include "core/support/Log.h"
#include "core/switcher/KnownWindows.h"
#include "core/switcher/SearchSwitcher.h"
#include "core/theming/SystemPalette.h"
#include "core/windows/ElementSearch.h"
#include "core/windows/SystemWindowFinder.h"
#include "core/windows/WindowRegistry.h"
#include "core/windows/WindowServerWindows.h"
#include "platform/linux/AutostartLoginItems.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/InotifyDirectoryWatcher.h"
#include "platform/linux/JsonUserDefaults.h"
#include "platform/linux/LinuxCrashReporter.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/linux/PosixProcessLauncher.h"
#include "platform/linux/XdgDirectories.h"
#include "platform/qt/ToolkitConnection.h"
#include "platform/qt/gui/QtClipboard.h"
#include "platform/qt/gui/QtHttpClient.h"
#include "platform/qt/gui/QtLocalKeyMonitor.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/qt/gui/QtTrayPresence.h"
#include "platform/qt/gui/QtUrlOpener.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11Ewmh.h"
#include "platform/x11/X11KeyEventSource.h"
#include "platform/x11/X11OwnWindows.h"
#include "platform/x11/X11ServerPictures.h"
#include "platform/x11/X11SpaceNotices.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11WindowTable.h"
#include "platform/x11/X11Workspace.h"
#include "ui/IconSources.h"
#include "ui/menu/OwnWindowFocus.h"
#include "ui/menu/TrayShellUi.h"
#include "ui/palette/QtPalettePanelHost.h"
#include "ui/settings/SettingsShortcut.h"
#include "ui/settings/SettingsWindowView.h"
#include "ui/switcher/QtSwitcherOverlayHost.h"
#include "ui/updates/QtUpdatePresenterUi.h"

#include "BuildInfo.h"

#include <filesystem>
#include <unistd.h>

namespace ovrik::app {

namespace {

// Whether this build has somewhere to send crash reports or diagnostics; without, it sends none.
bool sendsReports() {
    // Crash reports need only their endpoint, while diagnostics need both the analytics endpoint
    // and an app id. Each build constant is a C string, tested for being empty by its first
    // character.
    return *build::kCrashEndpoint != '\0' ||
           (*build::kAnalyticsEndpoint != '\0' && *build::kAnalyticsAppId != '\0');
}

} // namespace

// Opens the X connection, then the keyboard event source over it. If either fails, it writes the
// reason into problem when one is given and returns null; problem may be null.
std::unique_ptr<ProgramGraph> ProgramGraph::build(const ProgramInputs& inputs, std::string* problem) {
    auto connection = x11::X11Connection::open(inputs.runtime);
    if (!connection) {
        if (problem)
            *problem = "cannot open the X display";
        return nullptr;
    }
    connection->setLog(inputs.log);
    // Every chord is heard through the keyboard extension; without it nothing would ever answer.
    auto keys = x11::X11KeyEventSource::create(connection, inputs.log);
    if (!keys) {
        if (problem)
            *problem = "the X server lacks the XKEYBOARD extension, which ovrik needs to hear its "
                       "shortcuts; start the server with it (it is on unless disabled)";
        // No graph owns the connection on this path, so it is closed here; once a graph exists,
        // CloseAtEnd closes it instead.
        connection->close();
        return nullptr;
    }
    // The graph takes both the connection and the key source; its constructor builds every other
    // part from them.
    return std::unique_ptr<ProgramGraph>(new ProgramGraph(inputs, std::move(connection), std::move(keys)));
}

// Closes the X connection explicitly when the graph goes, even while other parts still hold shared
// pointers to it.
ProgramGraph::CloseAtEnd::~CloseAtEnd() {
    connection->close();
}

// What one part of the graph hands to the parts built after it, while the graph is built. Each
// part keeps what it uses; nothing here outlives the constructor.
struct ProgramGraph::Parts {
    // The desktop, over the X connection.
    std::shared_ptr<x11::X11KeyEventSource> keys;
    // The index of installed desktop entries, shared by the window table's grouping, the switch
    // statistics, the workspace and the settings panes.
    std::shared_ptr<linux_::DesktopEntryIndex> installed;
    std::shared_ptr<x11::X11Accessibility> accessibility;
    std::shared_ptr<x11::X11WindowServer> windowServer;
    std::shared_ptr<x11::X11Displays> displays;
    std::shared_ptr<x11::X11Workspace> running;
    std::shared_ptr<x11::X11Compositor> compositor;
    std::shared_ptr<x11::X11ServerPictures> serverPictures;
    // The program's own files and the services of the session.
    std::shared_ptr<linux_::PosixFileSystem> files;
    // The user defaults file, read by the switch statistics, the update checker and presenter, and
    // the settings window controller.
    std::shared_ptr<linux_::JsonUserDefaults> defaults;
    std::shared_ptr<qt::QtHttpClient> http;
    std::shared_ptr<qt::QtUrlOpener> opener;
    // Set by buildSwitching and read by buildSettingsWindow, so those two steps must keep that
    // order.
    std::shared_ptr<SpaceManager> spaces;
    // Set by buildLoginItem, which must run before buildSettingsWindow (loginItems) and
    // buildDelegate (launchAtLogin).
    std::shared_ptr<linux_::AutostartLoginItems> loginItems;
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
    // Starts applications from their desktop entries; tells the user through the shell when it
    // cannot.
    std::shared_ptr<SystemWorkspace> workspace;
    // What the shell hears of the window manager and the tray, for the settings panes.
    std::shared_ptr<DesktopFacts> desktopFacts = std::make_shared<DesktopFacts>();
    // The settings window reaches the delegate, which is made last, through this slot.
    std::shared_ptr<std::weak_ptr<AppDelegate>> delegateSlot = std::make_shared<std::weak_ptr<AppDelegate>>();
};

// paletteFollower_ is made from appearance_, so appearance_ must already exist when it is
// initialised.
ProgramGraph::ProgramGraph(const ProgramInputs& inputs, std::shared_ptr<x11::X11Connection> connection,
                           std::shared_ptr<x11::X11KeyEventSource> keys)
    : inputs_(inputs), appearance_(std::make_shared<qt::QtSystemAppearance>()),
      // Colours named after the system's follow the desktop's palette as it changes.
      paletteFollower_(SystemPalette::follow(appearance_)),
      connection_(std::move(connection)), closeAtEnd_{connection_} {
    Parts parts;
    parts.keys = std::move(keys);
    // Each step reads what earlier steps left in parts or in members: desktop backends, then
    // settings_ and stats_, then http and opener, then switching_, updater_ and updates_, the
    // login item, and the settings window, which needs switching_ and spaces. The delegate comes
    // last because it needs all of them.
    buildDesktop(parts);
    buildConfiguration(parts);
    installReporting(parts);
    buildSwitching(parts);
    buildUpdates(parts);
    buildLoginItem(parts);
    buildSettingsWindow(parts);
    buildDelegate(parts);
}

void ProgramGraph::buildDesktop(Parts& parts) {
    auto installed = std::make_shared<linux_::DesktopEntryIndex>();
    // One table of the client windows, grouped into applications one way, so every backend
    // numbers them alike and none asks the server about every window.
    auto clients = x11::X11WindowTable::create(
        connection_, std::make_shared<x11::X11Applications>(
                         installed, x11::OwnWindowIds::of({connection_->xcb(), qt::toolkitXcbConnection()})));
    auto accessibility = std::make_shared<x11::X11Accessibility>(clients);
    // Later calls answer by asking the accessibility backend. The lambda holds that backend by
    // shared pointer, so it stays alive until launch uses it.
    windowManagerPresent_ = [accessibility] { return accessibility->isProcessTrusted(); };
    auto windowServer = std::make_shared<x11::X11WindowServer>(clients);
    auto displays = std::make_shared<x11::X11Displays>(connection_);
    auto running = std::make_shared<x11::X11Workspace>(clients);
    auto compositor = std::make_shared<x11::X11Compositor>(connection_);
    parts.installed = installed;
    parts.accessibility = accessibility;
    parts.windowServer = windowServer;
    parts.displays = displays;
    parts.running = running;
    parts.compositor = compositor;
    // On the toolkit's connection: the overlay's window is the toolkit's, and frames drawn there
    // keep their order with its own drawing.
    parts.serverPictures = std::make_shared<x11::X11ServerPictures>(qt::toolkitXcbConnection());
}

void ProgramGraph::buildConfiguration(Parts& parts) {
    auto& runtime = inputs_.runtime;
    auto installed = parts.installed;
    auto files = std::make_shared<linux_::PosixFileSystem>();
    const auto& xdg = linux_::XdgDirectories::current();
    // A static call, so icon lookup is configured process-wide from the home folder and the XDG
    // data folders.
    IconSources::configure(files, IconFolders::of(xdg.home, xdg.dataHome, xdg.dataDirs));
    // Watched, so that what an instance on another display counts or resets is read at once.
    auto defaults = std::make_shared<linux_::JsonUserDefaults>(
        runtime, JsonParser::parse, inputs_.log,
        linux_::JsonUserDefaults::Options{.watcher =
                                              std::make_shared<linux_::InotifyDirectoryWatcher>(runtime)});
    // With no config home the store gets an empty folder. Without this check it would get
    // "/ovrik", a folder at the filesystem root.
    const std::string configHome = linux_::XdgDirectories::current().configHome;
    // The store has its own inotify watcher, separate from the one given to the defaults.
    auto configStore = std::make_shared<FileConfigStore>(
        runtime, files, std::make_shared<linux_::InotifyDirectoryWatcher>(runtime),
        configHome.empty() ? "" : configHome + "/ovrik");
    settings_ = std::make_shared<SettingsStore>(configStore, files);
    // Statistics are kept in the defaults file and tied to the installed-application index.
    stats_ = std::make_shared<SwitchStats>(defaults, installed);
    parts.files = files;
    parts.defaults = defaults;
}

void ProgramGraph::installReporting(Parts& parts) {
    auto& runtime = inputs_.runtime;
    auto http = std::make_shared<qt::QtHttpClient>();
    auto opener = std::make_shared<qt::QtUrlOpener>();
    // Installs process-wide crash reporting and analytics, which share one HTTP client; terminate
    // undoes this with Telemetry::uninstall.
    Telemetry::install(
        std::make_shared<linux_::LinuxCrashReporter>(linux_::LinuxCrashReporter::defaultFolder(), http),
        AnalyticsClient::create(runtime, http, build::kAnalyticsEndpoint),
        {build::kVersion, "", build::kCrashEndpoint, build::kAnalyticsAppId});
    parts.http = http;
    parts.opener = opener;
}

void ProgramGraph::buildSwitching(Parts& parts) {
    auto& runtime = inputs_.runtime;
    auto keys = parts.keys;
    auto accessibility = parts.accessibility;
    auto windowServer = parts.windowServer;
    auto displays = parts.displays;
    auto running = parts.running;
    auto compositor = parts.compositor;
    auto serverPictures = parts.serverPictures;
    auto installed = parts.installed;
    // Taken once here and passed both to the space manager and to the palette's window source.
    const int32_t ownPid = static_cast<int32_t>(::getpid());
    // One element search serves the window server wrapper, the space manager, the activator and
    // the window finder.
    auto elements = std::make_shared<ElementSearch>(accessibility, runtime.clock());
    auto windows = std::make_shared<WindowServer>(windowServer, elements);
    auto spaces =
        std::make_shared<SpaceManager>(windowServer, displays, running, elements, runtime.clock(), ownPid);
    auto activator = WindowActivator::make(runtime, windowServer, displays, running, elements, spaces);
    auto workspace = std::make_shared<SystemWorkspace>(running, installed);
    parts.workspace = workspace;
    auto finder = std::make_shared<SystemWindowFinder>(accessibility, windows, elements);
    // Made now, but it only starts when the delegate calls startRegistry through AppSwitching.
    registry_ = WindowRegistry::make(runtime, running, accessibility, finder);

    // Neither the controller nor its palette is made here. AppSwitching calls this lambda on first
    // need. It holds its own shared copies of every part it uses, so they outlive this function,
    // but it holds runtime by reference, so the runtime must outlive the lambda.
    auto makeController = [&runtime, running, windows, activator, ownPid, displays, appearance = appearance_,
                           workspace, finder, settings = settings_, registry = registry_, spaces,
                           stats = stats_, compositor, serverPictures] {
        // The palette is made first because the controller reaches it through the
        // PaletteSearchSwitcher that wraps it.
        auto palette = CommandPaletteController::create(
            runtime,
            {.windows = std::make_shared<SystemPaletteWindowSource>(running, windows, activator, ownPid),
             .panels =
                 std::make_shared<QtPalettePanelHost>(runtime, running, displays, appearance, compositor),
             .stats = stats,
             .reportUsage = [](const std::string&) { Telemetry::signal(Telemetry::Event::paletteShown); }});
        return SwitcherController::create(
            runtime,
            {.workspace = workspace,
             .runningApplications = running,
             .windowFinder = finder,
             .settings = settings,
             .registry = std::make_shared<RegistryKnownWindows>(registry),
             .activator = activator,
             .spaces = spaces,
             .overlays =
                 std::make_shared<QtSwitcherOverlayHost>(runtime, appearance, compositor, serverPictures),
             .palette = std::make_shared<PaletteSearchSwitcher>(palette),
             .stats = stats,
             .reportUsage = [](const std::string&) { Telemetry::signal(Telemetry::Event::switcherShown); }});
    };
    // switching_ keeps the factory, the key source and the registry for the life of the graph.
    switching_ = std::make_shared<AppSwitching>(makeController, keys, registry_);
    parts.spaces = spaces;
}

void ProgramGraph::buildUpdates(Parts& parts) {
    auto& runtime = inputs_.runtime;
    auto http = parts.http;
    auto defaults = parts.defaults;
    auto opener = parts.opener;
    // The release page is passed as an empty string, unlike the manifest URL, which comes from the
    // build.
    updater_ = std::make_shared<UpdateChecker>(
        runtime, http, defaults,
        UpdateChecker::Environment{build::kVersion, build::kUpdateManifestUrl, "",
                                   qt::QtHttpClient::systemDescription()});
    updates_ = std::make_shared<UpdatePresenter>(
        runtime,
        UpdatePresenter::Dependencies{
            .updater = updater_,
            .defaults = defaults,
            .opener = opener,
            .ui = std::make_shared<ui::QtUpdatePresenterUi>(
                ChangelogBuild{std::string_view(build::kFeedbackEmail) != "", sendsReports()}),
            .checksAllowed = [settings = settings_] { return settings->config().options.checkForUpdates; },
            .appVersion = build::kVersion});
}

void ProgramGraph::buildLoginItem(Parts& parts) {
    // Started from its build folder, the program still has launch at login start the installed one.
    std::error_code noExe;
    // The error_code overload does not throw. If the link cannot be read, the autostart entry is
    // given an empty program instead of a path.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", noExe);
    auto loginItems = std::make_shared<linux_::AutostartLoginItems>(
        noExe ? std::string()
              : linux_::AutostartLoginItems::programToStart(executable.string(), build::kBuildDir));
    auto launchAtLogin = std::make_shared<LaunchAtLogin>(loginItems);
    parts.loginItems = loginItems;
    parts.launchAtLogin = launchAtLogin;
}

// The settings window: the panes' services, built here once, and its controller.
void ProgramGraph::buildSettingsWindow(Parts& parts) {
    auto& runtime = inputs_.runtime;
    auto accessibility = parts.accessibility;
    auto installed = parts.installed;
    auto running = parts.running;
    auto spaces = parts.spaces;
    auto opener = parts.opener;
    auto loginItems = parts.loginItems;
    auto defaults = parts.defaults;
    auto delegateSlot = parts.delegateSlot;
    // The panes' services are built once and copied into the view factory below, so every settings
    // view opened later shares the same services.
    SettingsServices settingsServices{
        .settings = settings_,
        .stats = stats_,
        .updates = updater_,
        .permissions = std::make_shared<SystemPermissions>(accessibility),
        .loginItems = loginItems,
        .installedApplications = installed,
        .workspace = running,
        .desktops = spaces,
        .urlOpener = opener,
        // Our windows' keys read with the tap's own key-code table.
        .localKeys = std::make_shared<qt::QtLocalKeyMonitor>([](uint32_t scanCode) -> std::optional<int64_t> {
            // Scan codes above 255 have no entry in the byte-indexed table. For example, 300
            // yields nullopt, while 38 is looked up through macKeyCode.
            if (scanCode > 255)
                return std::nullopt;
            return x11::keys::macKeyCode(static_cast<uint8_t>(scanCode));
        }),
        .unavailableShortcuts = std::make_shared<TapUnavailableShortcuts>(switching_),
        .clipboard = std::make_shared<qt::QtClipboard>(),
        .systemAppearance = appearance_,
        .runtime = &runtime,
        .showOnboarding =
            [delegateSlot] {
                // The delegate does not exist yet, so this reads the slot that buildDelegate
                // fills. Before that, or once the delegate is gone, the call does nothing.
                if (auto d = delegateSlot->lock())
                    d->showOnboarding();
            },
        .desktopFacts = parts.desktopFacts,
        .version = StatusMenuModel::appVersion(build::kVersion),
        .makerUrl = build::kMakerUrl,
        .feedbackEmail = build::kFeedbackEmail,
        .sendsReports = sendsReports(),
        .spaceNotices = std::make_shared<x11::X11SpaceNotices>(connection_)};
    // One own-windows handle is shared by the focus helper and by every settings view the factory
    // makes.
    std::shared_ptr<platform::OwnWindows> ownWindows = x11::X11OwnWindows::create(connection_);
    ownWindowFocus_ = std::make_unique<OwnWindowFocus>(ownWindows);
    // The view is created only when the controller calls the factory, which captures copies of the
    // services and the own-windows handle.
    settingsWindow_ = std::make_shared<SettingsWindowController>(defaults, [settingsServices, ownWindows] {
        return std::make_unique<SettingsWindowView>(settingsServices, ownWindows);
    });
    // Control+comma in any of our windows opens it.
    settingsShortcut_ = std::make_unique<SettingsShortcut>([weakSettings = std::weak_ptr(settingsWindow_)] {
        // The shortcut holds only a weak pointer, so it never keeps the controller alive; once the
        // controller is gone, the key does nothing.
        if (auto controller = weakSettings.lock())
            controller->show();
    });
}

void ProgramGraph::buildDelegate(Parts& parts) {
    auto& runtime = inputs_.runtime;
    auto accessibility = parts.accessibility;
    auto launchAtLogin = parts.launchAtLogin;
    auto opener = parts.opener;
    auto shellUi = std::make_shared<TrayShellUi>(QString::fromUtf8(build::kVersion),
                                                 std::make_shared<qt::QtTrayPresence>());
    // The name is asked afresh each time the shell calls this, over a connection the lambda keeps
    // alive.
    shellUi->setWindowManagerName(
        [connection = connection_] { return x11::ewmh::windowManagerName(*connection); });
    shellUi->setDesktopFacts(parts.desktopFacts);
    auto updates = updates_;
    auto updater = updater_;
    // Each update hook captures its own shared copy of updates_ or updater_, so the delegate keeps
    // them alive.
    delegate_ = AppDelegate::create(
        runtime,
        {.settings = settings_,
         .permissions = std::make_shared<SystemPermissions>(accessibility),
         .switching = switching_,
         .ui = shellUi,
         .setLaunchAtLogin = [launchAtLogin](bool on) { launchAtLogin->setEnabled(on); },
         .updates = {.startUpdateChecking = [updates] { updates->startUpdateChecking(); },
                     .checkForUpdates = [updates] { updates->checkForUpdates(); },
                     .openLatestRelease = [updates] { updates->openLatestRelease(); },
                     .presentWhatsNewIfUpdated = [updates] { updates->presentWhatsNewIfUpdated(); },
                     .availableVersion = [updater] { return updater->availableVersionForPassiveUI(); },
                     .canCheck = [updater] { return updater->canCheck(); },
                     .stop = [updates] { updates->stop(); }},
         .launcher = std::make_shared<linux_::PosixProcessLauncher>(),
         .openUrl = [opener](const std::string& url) { return opener->open(url); },
         .terminate = inputs_.quit,
         .settingsWindow = settingsWindow_,
         .desktopFacts = parts.desktopFacts});
    *parts.delegateSlot = delegate_;
    // A window of the toolkit's, so on the main thread whoever reports.
    parts.workspace->onLaunchFailure = [&runtime, weak = std::weak_ptr(shellUi)](const std::string& title,
                                                                                 const std::string& text) {
        // The failure may be reported from any thread, so the message is posted to the main thread
        // with copied strings. A shell UI that is gone by then receives nothing.
        runtime.main().async([weak, title, text] {
            if (auto ui = weak.lock())
                ui->tellUser(title, text);
        });
    };
    // A weak pointer, because the delegate already holds updates_ through its hooks; a strong one
    // here would form a cycle.
    updates_->onCheckFinished = [weak = std::weak_ptr(delegate_)] {
        if (auto d = weak.lock())
            d->updateStatusItem();
    };
}

ProgramGraph::~ProgramGraph() {
    // Safe to reach after an explicit terminate, because terminate returns at once on a second
    // call.
    terminate();
}

void ProgramGraph::launch() {
    // Posted to the main queue, so all of this runs later on the main thread. It holds the
    // delegate only weakly, together with a copy of the window-manager check.
    inputs_.runtime.main().async([weak = std::weak_ptr(delegate_), listen = inputs_.listenForReopen,
                                  windowManagerPresent = windowManagerPresent_] {
        // Onboarding says so too, but only where someone looks at the screen.
        if (!windowManagerPresent())
            Log::app.error("no EWMH window manager found on this display: chords, the overlay and desktop "
                           "switching wait until one runs (openbox, xfwm4, KWin, Mutter, ...)");
        // The delegate hears that launching finished only after the missing window manager, if
        // any, has been logged.
        if (auto d = weak.lock())
            d->applicationDidFinishLaunching();
        // listenForReopen may be empty, in which case no one listens for a second start. The
        // reopen callback holds the delegate only weakly.
        if (listen)
            listen([weak] {
                if (auto d = weak.lock())
                    d->applicationShouldHandleReopen();
            });
    });
}

void ProgramGraph::terminate() {
    if (terminated_)
        return;
    // The flag is set before the delegate is told, so a terminate reached again from inside
    // applicationWillTerminate returns at once.
    terminated_ = true;
    delegate_->applicationWillTerminate();
    // Telemetry is removed only after the delegate has been told it will terminate.
    Telemetry::uninstall();
}

} // namespace ovrik::app
