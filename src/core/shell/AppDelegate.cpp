#include "core/shell/AppDelegate.h"

#include "core/settings/UnavailableShortcuts.h"
#include "core/shell/Telemetry.h"
#include "core/shortcuts/ParsedShortcut.h"
#include "core/support/Log.h"
#include "core/support/PercentEncoding.h"

#include <algorithm>

namespace ovrik {

std::shared_ptr<AppDelegate> AppDelegate::create(platform::Runtime& runtime, Dependencies deps) {
    auto delegate = std::shared_ptr<AppDelegate>(new AppDelegate(runtime, std::move(deps)));
    std::weak_ptr<AppDelegate> weak = delegate;
    delegate->polling_ = PermissionPolling::create(
        runtime, {delegate->deps_.permissions, delegate->deps_.switching, delegate->deps_.ui,
                  [weak] {
                      auto self = weak.lock();
                      return self ? trackedBundleIds(self->deps_.settings->config())
                                  : std::set<std::string>{};
                  },
                  [weak] {
                      if (auto self = weak.lock())
                          self->updateStatusItem();
                  },
                  [weak] {
                      if (auto self = weak.lock())
                          self->showSettingsWindow();
                  },
                  delegate->deps_.desktopFacts,
                  [weak] {
                      auto self = weak.lock();
                      return self && self->deps_.settingsWindow && self->deps_.settingsWindow->isShown();
                  }});
    // The poll goes fast while the settings window is open, so its Home pane follows a window
    // manager that starts or goes as the welcome window does; and slow again once it is closed.
    if (auto& window = delegate->deps_.settingsWindow)
        window->onShownChanged = [weak] {
            if (auto self = weak.lock(); self && self->polling_->pollTimer())
                self->polling_->reschedulePermissionPolling();
        };
    return delegate;
}

AppDelegate::AppDelegate(platform::Runtime& runtime, Dependencies deps)
    : runtime_(runtime), deps_(std::move(deps)) {}

void AppDelegate::applicationDidFinishLaunching() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    Telemetry::start(deps_.settings->config().options.analyticsEnabled);
    polling_->wireOnboarding();
    // The tray icon and its menu take tens of milliseconds to build: they come on a later turn
    // of the main queue, so that a chord pressed at start-up does not wait for them.
    statusItemSetup_ = platform::makeWorkItem([weak] {
        if (auto self = weak.lock())
            self->setupStatusItem();
    });
    runtime_.main().asyncAfter(PermissionPolling::kDeferredStartDelay, statusItemSetup_);
    // The chords are grabbed when the tap starts (perhaps at a later permission poll) and again
    // at each applied configuration; what another program holds is found then.
    unavailableShortcutsConnection_ = deps_.switching->tap().unavailableShortcutsChanged.connect([weak] {
        if (auto self = weak.lock())
            self->reportUnavailableShortcuts();
    });
    deps_.settings->onConfigChanged = [weak](const Config& config) {
        if (auto self = weak.lock())
            self->applyConfig(config);
    };
    applyConfig(deps_.settings->config());
    polling_->armTapIfPermitted();
    deps_.switching->setOnSpaceSwitchFinished([weak] {
        if (auto self = weak.lock())
            self->polling_->keepTapEnabled();
    });
    if (!deps_.permissions->allGranted())
        polling_->showOnboarding();
    polling_->startPermissionPolling();
    deps_.updates.startUpdateChecking();
    deps_.updates.presentWhatsNewIfUpdated();
}

bool AppDelegate::applicationShouldHandleReopen() {
    // A later start asks for the settings, and is told they were shown. Unlike an accessibility
    // grant, a window manager is not needed to use them, and their Home pane says what is missing
    // while none runs; the welcome window, if it was closed, would answer the wrong question.
    showSettingsWindow();
    return true;
}

void AppDelegate::applicationWillTerminate() {
    if (statusItemSetup_)
        statusItemSetup_->cancel();
    polling_->stop();
    deps_.updates.stop();
    deps_.switching->tap().stop();
    deps_.settings->stopWatching();
}

ShortcutChords AppDelegate::shortcutChords(const Config& config) {
    ShortcutChords chords;
    for (const auto& [name, app] : config.applications) {
        if (!app.enabled)
            continue;
        auto chord = ParsedShortcut::parse(app.shortcut);
        if (!chord) {
            Log::config.error("invalid shortcut for %{public}s: %{public}s: %{public}s", name,
                              ParsedShortcut::literal(app.shortcut),
                              ParsedShortcut::problem(app.shortcut).value_or(""));
            continue;
        }
        chords.shortcuts[*chord] = ShortcutBinding{name, app.bundleId, *chord};
    }
    for (const auto& binding : config.spaces) {
        if (!binding.enabled)
            continue;
        auto chord = ParsedShortcut::parse(binding.shortcut);
        if (!chord) {
            Log::config.error("invalid shortcut for desktop %ld: %{public}s: %{public}s", binding.position,
                              ParsedShortcut::literal(binding.shortcut),
                              ParsedShortcut::problem(binding.shortcut).value_or(""));
            continue;
        }
        chords.spaceShortcuts[*chord] = static_cast<int>(binding.position);
    }
    if (config.palette.enabled)
        chords.paletteShortcut = ParsedShortcut::parse(config.palette.shortcut);
    return chords;
}

void AppDelegate::applyConfig(const Config& config) {
    // One update: each one is a round of key grabs on the desktop.
    deps_.switching->tap().update(shortcutChords(config));
    reportUnavailableShortcuts();

    deps_.switching->setTrackedBundleIds(trackedBundleIds(config));

    const bool launchAtLogin = config.options.launchAtLogin;
    if (lastAppliedLaunchAtLogin_ != launchAtLogin) {
        deps_.setLaunchAtLogin(launchAtLogin);
        lastAppliedLaunchAtLogin_ = launchAtLogin;
    }

    // Consent follows the configuration wherever it is changed (the file, an import, the pane),
    // so turning it off anywhere stops reporting at once.
    Telemetry::setEnabled(config.options.analyticsEnabled);

    updateStatusItem();
    deps_.updates.startUpdateChecking();
}

std::set<std::string> AppDelegate::trackedBundleIds(const Config& config) {
    std::set<std::string> ids;
    for (const auto& [name, app] : config.applications)
        if (app.enabled)
            ids.insert(app.bundleId);
    return ids;
}

int AppDelegate::enabledShortcutCount(const Config& config) {
    int count = 0;
    for (const auto& [name, app] : config.applications)
        if (app.enabled && ParsedShortcut::parse(app.shortcut))
            ++count;
    for (const auto& binding : config.spaces)
        if (binding.enabled && ParsedShortcut::parse(binding.shortcut))
            ++count;
    return count;
}

void AppDelegate::reportUnavailableShortcuts() {
    auto names =
        unavailableShortcutNames(deps_.settings->config(), deps_.switching->tap().unavailableShortcuts());
    if (names == unavailableShortcutNames_)
        return;
    // Said once, when it is found, not at every reload that finds it again.
    for (const auto& name : names)
        if (std::find(unavailableShortcutNames_.begin(), unavailableShortcutNames_.end(), name) ==
            unavailableShortcutNames_.end())
            Log::tap.error("%{public}s is already used by another program", name);
    unavailableShortcutNames_ = std::move(names);
    updateStatusItem();
}

void AppDelegate::setupStatusItem() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto action = [weak](void (AppDelegate::*member)()) {
        return [weak, member] {
            if (auto self = weak.lock())
                ((*self).*member)();
        };
    };
    StatusMenuActions actions;
    actions.grantPermissions = action(&AppDelegate::showOnboarding);
    actions.openLatestRelease = action(&AppDelegate::openLatestRelease);
    actions.openSettings = action(&AppDelegate::openSettings);
    actions.checkForUpdates = action(&AppDelegate::checkForUpdates);
    actions.openConfigFile = action(&AppDelegate::openConfigFile);
    actions.reloadConfig = action(&AppDelegate::reloadConfig);
    actions.quit = action(&AppDelegate::quit);
    deps_.ui->createStatusItem(std::move(actions));
    statusItemCreated_ = true;
    updateStatusItem();
}

void AppDelegate::updateStatusItem() {
    // Until it exists there is nothing to refresh; it is made with the state of its own moment.
    if (!statusItemCreated_)
        return;
    MenuRenderState state;
    state.permitted = deps_.permissions->allGranted();
    state.shortcutCount = enabledShortcutCount(deps_.settings->config());
    state.availableUpdate = deps_.updates.availableVersion();
    state.unavailableShortcuts = unavailableShortcutNames_;
    state.checksForUpdates = deps_.updates.canCheck();
    deps_.ui->updateStatusItem(state);
}

void AppDelegate::showSettingsWindow() {
    if (deps_.settingsWindow)
        deps_.settingsWindow->show(std::nullopt);
}
void AppDelegate::openSettings() {
    showSettingsWindow();
}

void AppDelegate::showOnboarding() {
    polling_->showOnboarding();
}
void AppDelegate::openLatestRelease() {
    deps_.updates.openLatestRelease();
}
void AppDelegate::checkForUpdates() {
    deps_.updates.checkForUpdates();
}

void AppDelegate::openConfigFile() {
    const std::string path = deps_.settings->fileURL();
    // The desktop's opener picks the user's handler for the file; the path is one argument. It
    // ends with a status of its own when nothing takes the file (3: no handler for JSON, as on a
    // plain window manager).
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto exited = [weak, path](int status) {
        if (status == 0)
            return;
        if (auto self = weak.lock())
            self->runtime_.main().async([weak, path, status] {
                if (auto self = weak.lock())
                    self->tellConfigFileNotOpened(
                        path, status == 3 ? "No program is set to open it (xdg-open ended with status 3)."
                                          : "xdg-open ended with status " + std::to_string(status) + ".");
            });
    };
    if (deps_.launcher->launch("xdg-open", {path}, std::move(exited)))
        return;
    if (!deps_.openUrl("file://" + percentEncode(path, "/")))
        tellConfigFileNotOpened(path, "Neither xdg-open nor the desktop's file opener could be started.");
}

void AppDelegate::tellConfigFileNotOpened(const std::string& path, const std::string& why) {
    Log::app.error("could not open the config file %{public}s: %{public}s", path, why);
    deps_.ui->tellUser("Ovrik couldn't open its configuration file",
                       why + "\n\nOpen it in a text editor yourself: " + path);
}

void AppDelegate::reloadConfig() {
    const auto before = deps_.settings->config();
    deps_.settings->reload();
    // An unchanged file applies nothing, but a chord another program held may be free by now.
    if (deps_.settings->config() == before && !deps_.switching->tap().unavailableShortcuts().empty()) {
        deps_.switching->tap().update(shortcutChords(before));
        reportUnavailableShortcuts();
    }
}

void AppDelegate::quit() {
    if (deps_.terminate)
        deps_.terminate();
}

} // namespace ovrik
