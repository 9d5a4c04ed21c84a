#pragma once

#include "core/apps/Permission.h"
#include "core/support/Signal.h"

#include <functional>
#include <string>

namespace ovrik {

// What the onboarding window shows and where its buttons lead. The shell writes the polled grant
// and installs the callbacks; the window only reads and forwards presses.
class OnboardingViewModel {
public:
    bool accessibilityGranted() const { return accessibilityGranted_; }
    // Emits `changed` only when the value changes.
    void setAccessibilityGranted(bool granted);

    bool granted(Permission permission) const;
    bool allGranted() const;

    std::function<void(Permission)> onGrant;
    std::function<void()> onOpenSettings;
    std::function<void()> onClose;

    // The buttons. An absent callback makes its button do nothing.
    void pressGrant(Permission permission) const;
    // Opening the settings also closes onboarding.
    void pressOpenSettings() const;
    void pressDone() const;

    Signal<> changed;

    // Texts of the two states.
    struct Texts {
        std::string rowSymbol;
        bool rowGranted = false; // "Granted" label instead of the "Grant…" button
        std::string hint;
        std::string hintSymbol;
        std::string footer;
        std::string footerSymbol; // empty: no symbol
        std::string defaultButton;
        bool operator==(const Texts&) const = default;
    };
    static Texts texts(bool allGranted);

private:
    bool accessibilityGranted_ = false;
};

} // namespace ovrik
