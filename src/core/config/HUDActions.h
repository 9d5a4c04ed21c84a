#pragma once

#include <optional>
#include <string>

namespace ovrik {

// Keys that act on the selected window while an App Switcher session lasts.
struct HUDActions {
    std::optional<std::string> closeWindow;
    std::optional<std::string> minimizeWindow;
    std::optional<std::string> quitApp;

    static const HUDActions& defaultValue();
    bool operator==(const HUDActions&) const = default;
};

} // namespace ovrik
