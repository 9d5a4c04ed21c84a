#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ovrik {

class DesktopFacts;
class Permissions;
class SettingsStore;
class SpaceManager;
class SwitchStats;
class UnavailableShortcuts;
class UpdateChecker;

namespace platform {
class Clipboard;
class InstalledApplications;
class Runtime;
class SpaceNotices;
class LocalKeyMonitor;
class LoginItems;
class Runtime;
class SystemAppearance;
class UrlOpener;
class Workspace;
} // namespace platform

// Everything the settings panes read or act on, built once by the composition root and handed
// to every pane view. Panes take their services from here and nowhere else.
struct SettingsServices {
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<SwitchStats> stats;
    std::shared_ptr<UpdateChecker> updates;
    std::shared_ptr<Permissions> permissions;
    std::shared_ptr<platform::LoginItems> loginItems;
    std::shared_ptr<platform::InstalledApplications> installedApplications;
    // The running applications.
    std::shared_ptr<platform::Workspace> workspace;
    std::shared_ptr<SpaceManager> desktops;
    std::shared_ptr<platform::UrlOpener> urlOpener;
    // Our own windows' keys, for the shortcut recorders.
    std::shared_ptr<platform::LocalKeyMonitor> localKeys;
    // The chords another program holds; absent where nothing reports them.
    std::shared_ptr<UnavailableShortcuts> unavailableShortcuts;
    std::shared_ptr<platform::Clipboard> clipboard;
    // The desktop's look, for the appearance panes' live previews of the overlays.
    std::shared_ptr<platform::SystemAppearance> systemAppearance;
    // The main queue and clock of the program, for a pane's delayed work; outlives every pane.
    platform::Runtime* runtime = nullptr;
    // Shows the onboarding window, which explains what the switcher still waits for.
    std::function<void()> showOnboarding;
    // Whether a window manager runs and a tray takes the icon, as the shell last heard; absent
    // where nothing reports them.
    std::shared_ptr<DesktopFacts> desktopFacts = nullptr;

    // The running version ("—" when the build has none), the maker's web page and the feedback
    // address; the last two are build settings and may be empty.
    std::string version;
    std::string makerUrl;
    std::string feedbackEmail;
    // Whether the build has an address to send crash reports or diagnostics to (build settings;
    // without one nothing is ever sent, whatever the switch says).
    bool sendsReports = false;

    // Desktop switches and desktops coming or going, made by anyone.
    std::shared_ptr<platform::SpaceNotices> spaceNotices;
};

} // namespace ovrik
