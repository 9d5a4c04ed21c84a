#pragma once

#include "core/apps/Permissions.h"
#include "core/config/Config.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsWindowController.h"
#include "core/shell/PermissionPolling.h"
#include "core/shell/ShellUi.h"
#include "core/shell/SwitchingServices.h"
#include "core/shortcuts/ParsedShortcut.h"
#include "core/support/Signal.h"
#include "platform/ProcessLauncher.h"
#include "platform/Runtime.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovrik {

// The composition root's logic: builds nothing itself, but owns the long-lived services, runs
// the launch sequence, pushes every adopted configuration into them, answers the status menu
// and tears down at the end. Main thread only.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    // The update checks and their presentation, as the status menu and the launch use them.
    struct Updates {
        // Starts the first check and the daily timer, once, when checks are allowed.
        std::function<void()> startUpdateChecking;
        std::function<void()> checkForUpdates;
        std::function<void()> openLatestRelease;
        std::function<void()> presentWhatsNewIfUpdated;
        // The version to offer in the menu; none when there is none or it was skipped.
        std::function<std::optional<std::string>()> availableVersion;
        // Whether this build can ask for updates at all.
        std::function<bool()> canCheck;
        // At termination: the daily timer stops.
        std::function<void()> stop;
    };

    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<Permissions> permissions;
        std::shared_ptr<SwitchingServices> switching;
        std::shared_ptr<ShellUi> ui;
        // Registers or unregisters the login item; failures are logged there.
        std::function<void(bool)> setLaunchAtLogin;
        Updates updates;
        std::shared_ptr<platform::ProcessLauncher> launcher;
        // Hands an address to the desktop's default handler; false when none could be started.
        std::function<bool(const std::string&)> openUrl;
        // Ends the process through its normal path, which calls applicationWillTerminate().
        std::function<void()> terminate;
        // The settings window, kept for the life of the process.
        std::shared_ptr<SettingsWindowController> settingsWindow;
        // Told what the permission poll finds, for the settings panes; may be null.
        std::shared_ptr<DesktopFacts> desktopFacts = nullptr;
    };

    static std::shared_ptr<AppDelegate> create(platform::Runtime& runtime, Dependencies deps);

    // Applies the configuration and arms the tap in this turn of the main queue; the status item
    // and the warm-ups follow a moment later (PermissionPolling::kDeferredStartDelay), so that a
    // chord pressed at start-up is served first.
    void applicationDidFinishLaunching();
    // A second start of the program asks the running one to re-open: the settings window once
    // everything is granted, onboarding until then. Always true.
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();

    void applyConfig(const Config& config);
    // The enabled chords of a configuration that parse; invalid ones are logged and skipped.
    static ShortcutChords shortcutChords(const Config& config);
    // Bundle identifiers of the enabled applications, whether or not their chord parses.
    static std::set<std::string> trackedBundleIds(const Config& config);
    // Enabled application and desktop chords that parse; shared chords each count.
    static int enabledShortcutCount(const Config& config);
    // The chords another program holds, by name, as last reported; for the status item and the
    // settings panes.
    const std::vector<std::string>& unavailableShortcuts() const { return unavailableShortcutNames_; }

    // Opens the settings window where the user left it (Home after a close).
    void showSettingsWindow();

    // The status menu's commands.
    void openSettings();
    void showOnboarding();
    void openLatestRelease();
    void checkForUpdates();
    void openConfigFile();
    void reloadConfig();
    void quit();
    void updateStatusItem();

    PermissionPolling& polling() { return *polling_; }
    std::optional<bool> lastAppliedLaunchAtLogin() const { return lastAppliedLaunchAtLogin_; }

private:
    AppDelegate(platform::Runtime& runtime, Dependencies deps);
    void setupStatusItem();
    void reportUnavailableShortcuts();
    void tellConfigFileNotOpened(const std::string& path, const std::string& why);

    platform::Runtime& runtime_;
    Dependencies deps_;
    std::shared_ptr<PermissionPolling> polling_;
    platform::WorkItemPtr statusItemSetup_;
    bool statusItemCreated_ = false;
    std::optional<bool> lastAppliedLaunchAtLogin_;
    std::vector<std::string> unavailableShortcutNames_;
    Connection unavailableShortcutsConnection_;
};

} // namespace ovrik
