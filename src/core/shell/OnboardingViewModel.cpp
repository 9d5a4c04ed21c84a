#include "core/shell/OnboardingViewModel.h"

namespace ovrik {

void OnboardingViewModel::setAccessibilityGranted(bool granted) {
    if (granted == accessibilityGranted_)
        return;
    accessibilityGranted_ = granted;
    changed.emit();
}

bool OnboardingViewModel::granted(Permission permission) const {
    switch (permission) {
    case Permission::accessibility:
        return accessibilityGranted_;
    }
    return false;
}

bool OnboardingViewModel::allGranted() const {
    for (Permission p : PermissionInfo::allCases)
        if (!granted(p))
            return false;
    return true;
}

void OnboardingViewModel::pressGrant(Permission permission) const {
    if (onGrant)
        onGrant(permission);
}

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

OnboardingViewModel::Texts OnboardingViewModel::texts(bool allGranted) {
    if (allGranted)
        return {"checkmark.circle.fill",
                true,
                "You're all set. Ovrik is running in your menu bar; close this window whenever you like.",
                "checkmark.circle",
                "Ovrik is active",
                "checkmark.seal.fill",
                "Done"};
    // The grant here is a running window manager that follows the EWMH conventions; there is no
    // settings list to switch the program on in.
    return {"exclamationmark.circle.fill",
            false,
            "Start a window manager that supports EWMH, then Ovrik switches on. This window updates "
            "automatically.",
            "info.circle",
            "Waiting for permissions\u2026",
            "",
            "Close"};
}

} // namespace ovrik
