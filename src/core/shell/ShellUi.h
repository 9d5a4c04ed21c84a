#pragma once

#include "core/apps/Permission.h"
#include "core/shell/MenuRenderState.h"

#include <functional>
#include <string>

namespace ovrik {

// The status menu's commands, each performed by the application delegate.
struct StatusMenuActions {
    std::function<void()> grantPermissions;  // "Set Up a Window Manager…"
    std::function<void()> openLatestRelease; // "Update Available (…)…"
    std::function<void()> openSettings;      // "Settings…"
    std::function<void()> checkForUpdates;   // "Check for Updates…"
    std::function<void()> openConfigFile;    // "Open Config File"
    std::function<void()> reloadConfig;      // "Reload Config"
    std::function<void()> quit;              // "Quit Ovrik"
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

    // Creates the status item, once, at launch; its menu's rows call `actions`.
    virtual void createStatusItem(StatusMenuActions actions) = 0;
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

    // Something the user asked for went wrong: said where they see it at once, in a window of
    // its own that blocks nothing. `text` says why and what they can do themselves.
    virtual void tellUser(const std::string& title, const std::string& text) = 0;
};

} // namespace ovrik
