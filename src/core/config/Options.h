#pragma once

#include "core/config/Appearance.h"
#include "core/config/ConfigEnums.h"
#include "core/config/HUDActions.h"

#include <cstdint>

namespace ovrik {

// General behaviour and the App Switcher overlay.
struct Options {
    bool centerMouseCursor = true;
    bool launchApplication = true;
    bool hotReloadConfig = true;
    bool launchAtLogin = false;
    bool includeMinimizedWindows = true;
    bool reverseCycleWithShift = true;
    bool alwaysShowSwitcher = false;
    int64_t hudDisplayDelayMs = 200; // taken as written: below 1 shows the overlay at once
    HUDPlacement hudPlacement = HUDPlacement::mouseScreen;
    Appearance appearance;
    HUDActions actions;
    bool checkForUpdates = true;
    bool analyticsEnabled = true;

    static const Options& defaultValue();
    bool operator==(const Options&) const = default;
};

} // namespace ovrik
