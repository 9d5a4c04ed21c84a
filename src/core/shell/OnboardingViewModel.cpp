/*
 * Holds the onboarding window's state: the accessibility grant, the running window manager's name,
 * and whether a tray exists. Each setter emits changed only when the value differs, so listeners
 * redraw once per real change. The press methods forward button presses to callbacks that may be
 * unset. texts() derives the window's wording and symbols from the three state values alone.
 */
#include "core/shell/OnboardingViewModel.h"

namespace ovrik {

void OnboardingViewModel::setAccessibilityGranted(bool granted) {
    if (granted == accessibilityGranted_)
        return;
    accessibilityGranted_ = granted;
    changed.emit();
}

void OnboardingViewModel::setWindowManager(std::optional<std::string> name) {
    // Comparing optionals: a manager that appears, goes or is renamed counts as a change, and
    // none-to-none does not.
    if (name == windowManager_)
        return;
    windowManager_ = std::move(name);
    changed.emit();
}

void OnboardingViewModel::setTrayAvailable(bool available) {
    if (available == trayAvailable_)
        return;
    trayAvailable_ = available;
    changed.emit();
}

// Only accessibility has a case; a value outside the switch falls through to false.
bool OnboardingViewModel::granted(Permission permission) const {
    switch (permission) {
    case Permission::accessibility:
        return accessibilityGranted_;
    }
    return false;
}

bool OnboardingViewModel::allGranted() const {
    // True only when every case in allCases is granted.
    for (Permission p : PermissionInfo::allCases)
        if (!granted(p))
            return false;
    return true;
}

void OnboardingViewModel::pressGrant(Permission permission) const {
    if (onGrant)
        onGrant(permission);
}

// Opening the settings also closes onboarding, in that order.
void OnboardingViewModel::pressOpenSettings() const {
    if (onOpenSettings)
        onOpenSettings();
    if (onClose)
        onClose();
}

void OnboardingViewModel::pressDone() const {
    if (onClose)
        onClose();
}

OnboardingViewModel::Texts OnboardingViewModel::texts(bool allGranted,
                                                      const std::optional<std::string>& windowManager,
                                                      bool trayAvailable) {
    if (allGranted) {
        // A manager that sets no name still answers the EWMH check; it is named as such.
        const std::string name =
            windowManager && !windowManager->empty() ? *windowManager : "an unnamed window manager";
        // The tray flag changes only this sentence; both variants end the same ready message.
        const std::string where =
            trayAvailable
                ? "Ovrik keeps running with its icon in the system tray: click it for the menu and the "
                  "settings."
                : "There is no system tray here, so Ovrik runs without an icon: start ovrik again to open "
                  "its settings.";
        return {"checkmark.circle.fill",
                true,
                "Found: " + name + ". It supports EWMH, so Ovrik can read and switch your windows.",
                "You're all set. " + where + " Close this window whenever you like.",
                "checkmark.circle",
                "Ovrik is active",
                "checkmark.seal.fill",
                "Done"};
    }
    // The grant on X11 is a running window manager that follows the EWMH conventions; nothing
    // can be switched on from here, so the window waits for one and says so.
    return {"exclamationmark.circle.fill",
            false,
            "None found on this display. Ovrik reads and switches windows through a window manager that "
            "supports EWMH, such as Openbox, Xfwm4, KWin, Mutter, IceWM or Fluxbox.",
            "Start one and Ovrik starts working at once, no restart needed. This window updates by itself.",
            "info.circle",
            "Waiting for a window manager\u2026",
            "",
            "Close"};
}

} // namespace ovrik
