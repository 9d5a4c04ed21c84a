#pragma once

#include "core/apps/Permission.h"

#include <functional>
#include <optional>
#include <string>

namespace ovrik {

// What the status menu shows. The menu is rebuilt only when this changes; the icon and the
// tooltip follow every refresh.
struct MenuRenderState {
    // The accessibility permission is granted.
    bool permitted = false;
    // Enabled application and desktop chords that parse (the search switcher's is not counted).
    int shortcutCount = 0;
    // The newer version to offer; absent when none, or when the user skipped it.
    std::optional<std::string> availableUpdate;
    bool operator==(const MenuRenderState&) const = default;
};

// The status menu's commands, handled by the application delegate.
enum class MenuCommand {
    grantPermissions,  // "Grant Permissions…"
    openLatestRelease, // "Update Available (…)…"
    checkForUpdates,   // "Check for Updates…"
    openConfigFile,    // "Open Config File"
    reloadConfig,      // "Reload Config"
    quit,              // "Quit Ovrik"
};

// What the onboarding window's buttons ask of the application delegate. A callback left empty
// means the delegate offers nothing for that button yet.
struct OnboardingCallbacks {
    std::function<void(Permission)> onGrant;
    std::function<void()> onOpenSettings;
    std::function<void()> onClose;
};

// What the application delegate needs from the windowing layer: the status item and the
// onboarding window. Main thread only; nothing here decides anything about permissions.
class ShellUi {
public:
    virtual ~ShellUi() = default;

    // Creates the status item, once, at launch; its menu's commands come back through `onCommand`.
    virtual void createStatusItem(std::function<void(MenuCommand)> onCommand) = 0;
    // Sets the icon and tooltip for `state`, and rebuilds the menu when `state` differs from the
    // one last rendered (always on the first call). Does nothing before createStatusItem().
    virtual void updateStatusItem(const MenuRenderState& state) = 0;

    // Installs the onboarding buttons' callbacks (replacing earlier ones).
    virtual void wireOnboarding(OnboardingCallbacks callbacks) = 0;
    // Creates the onboarding window on first use, then shows it in front.
    virtual void showOnboarding() = 0;
    virtual void closeOnboarding() = 0;
    // The onboarding window exists and is visible.
    virtual bool isOnboardingVisible() const = 0;
    // The permission state the onboarding window shows: the last one polled.
    virtual bool onboardingAccessibilityGranted() const = 0;
    virtual void setOnboardingAccessibilityGranted(bool granted) = 0;
};

} // namespace ovrik
