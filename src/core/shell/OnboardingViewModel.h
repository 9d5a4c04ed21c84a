#pragma once

#include "core/apps/Permission.h"
#include "core/support/Signal.h"

#include <functional>
#include <optional>
#include <string>

namespace ovrik {

// What the onboarding window shows and where its buttons lead. The shell writes the polled grant
// and installs the callbacks; the window only reads and forwards presses.
class OnboardingViewModel {
public:
    bool accessibilityGranted() const { return accessibilityGranted_; }
    // Emits `changed` only when the value changes.
    void setAccessibilityGranted(bool granted);

    // The running window manager's own name (its _NET_WM_NAME), when one that follows EWMH runs.
    const std::optional<std::string>& windowManager() const { return windowManager_; }
    // Whether a system tray takes our icon. Each emits `changed` only when the value changes.
    bool trayAvailable() const { return trayAvailable_; }
    void setWindowManager(std::optional<std::string> name);
    void setTrayAvailable(bool available);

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
        bool rowGranted = false; // shows the "Found" label
        // Under the row's title: whether a window manager was found, and which.
        std::string rowDetail;
        std::string hint;
        std::string hintSymbol;
        std::string footer;
        std::string footerSymbol; // empty: no symbol
        std::string defaultButton;
        bool operator==(const Texts&) const = default;
    };
    // `windowManager` names the manager found, `trayAvailable` says where the program lives.
    static Texts texts(bool allGranted, const std::optional<std::string>& windowManager = std::nullopt,
                       bool trayAvailable = true);
    Texts texts() const { return texts(allGranted(), windowManager_, trayAvailable_); }

private:
    bool accessibilityGranted_ = false;
    std::optional<std::string> windowManager_;
    bool trayAvailable_ = true;
};

} // namespace ovrik
