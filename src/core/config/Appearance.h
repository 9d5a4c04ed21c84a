#pragma once

#include "core/config/ConfigEnums.h"

#include <optional>
#include <string>

namespace ovrik {

// The look of one overlay (the App Switcher's and the Search Switcher's each have one).
struct Appearance {
    double scale = 1.0; // decoding keeps it within 0.5...3.0
    HUDTheme theme = HUDTheme::system;
    bool truncateTitles = true;
    HUDTint accent = HUDTint::system;
    ThemePreset themePreset = ThemePreset::followSystem;
    std::optional<std::string> customThemeCode;
    double transparency = 0; // decoding keeps it within 0...0.7
    std::optional<bool> selectionFilled;
    std::optional<bool> selectionGlow;
    std::optional<bool> cardTranslucent;
    std::optional<double> cardBorderWidth; // decoding keeps it within 0...3

    static const Appearance& defaultValue();
    bool operator==(const Appearance&) const = default;
};

} // namespace ovrik
