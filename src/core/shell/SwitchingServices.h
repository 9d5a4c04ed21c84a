#pragma once

#include "core/shortcuts/ShortcutTap.h"

#include <functional>
#include <set>
#include <string>

namespace ovrik {

// What the application delegate uses of the switching engine (window finder, switcher
// controller and keyboard tap) and of the window registry. The engine is built on the first
// call that needs it, in the order window finder, controller, tap, and then kept.
class SwitchingServices {
public:
    virtual ~SwitchingServices() = default;
    virtual ShortcutTap& tap() = 0;
    // Each does its work the first time only.
    virtual void prewarmPalette() = 0;
    virtual void prewarmHUD() = 0;
    // Called on the main queue whenever a desktop switch the controller started has finished.
    virtual void setOnSpaceSwitchFinished(std::function<void()> callback) = 0;
    // Begins observing application launches and terminations; once.
    virtual void startRegistry() = 0;
    virtual void setTrackedBundleIds(const std::set<std::string>& bundleIds) = 0;
};

} // namespace ovrik
