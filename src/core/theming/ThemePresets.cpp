#include "core/theming/ThemePresets.h"

namespace ovrik {

std::optional<Theme> builtIn(ThemePreset preset) {
    switch (preset) {
    case ThemePreset::followSystem:
        return std::nullopt;
    case ThemePreset::tokyoNight:
        return Theme::tokyoNight();
    case ThemePreset::catppuccinMocha:
        return Theme::catppuccinMocha();
    case ThemePreset::gruvbox:
        return Theme::gruvbox();
    case ThemePreset::everforest:
        return Theme::everforest();
    case ThemePreset::kanagawa:
        return Theme::kanagawa();
    case ThemePreset::monokaiPro:
        return Theme::monokaiPro();
    case ThemePreset::solarizedDark:
        return Theme::solarizedDark();
    case ThemePreset::synthwave:
        return Theme::synthwave();
    case ThemePreset::frostglass:
        return Theme::frostglass();
    case ThemePreset::emberglass:
        return Theme::emberglass();
    case ThemePreset::nightglass:
        return Theme::nightglass();
    case ThemePreset::catppuccinLatte:
        return Theme::catppuccinLatte();
    case ThemePreset::rosePineDawn:
        return Theme::rosePineDawn();
    case ThemePreset::solarizedLight:
        return Theme::solarizedLight();
    case ThemePreset::gruvboxLight:
        return Theme::gruvboxLight();
    case ThemePreset::custom:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string_view label(ThemePreset preset) {
    switch (preset) {
    case ThemePreset::followSystem:
        return "Follow System";
    case ThemePreset::tokyoNight:
        return "Tokyo Night";
    case ThemePreset::catppuccinMocha:
        return "Catppuccin Mocha";
    case ThemePreset::gruvbox:
        return "Gruvbox";
    case ThemePreset::everforest:
        return "Everforest";
    case ThemePreset::kanagawa:
        return "Kanagawa";
    case ThemePreset::monokaiPro:
        return "Monokai Pro";
    case ThemePreset::solarizedDark:
        return "Solarized Dark";
    case ThemePreset::synthwave:
        return "Synthwave";
    case ThemePreset::frostglass:
        return "Frostglass";
    case ThemePreset::emberglass:
        return "Emberglass";
    case ThemePreset::nightglass:
        return "Nightglass";
    case ThemePreset::catppuccinLatte:
        return "Catppuccin Latte";
    case ThemePreset::rosePineDawn:
        return "Rosé Pine Dawn";
    case ThemePreset::solarizedLight:
        return "Solarized Light";
    case ThemePreset::gruvboxLight:
        return "Gruvbox Light";
    case ThemePreset::custom:
        return "Custom";
    }
    return {};
}

std::optional<ColorScheme> colorScheme(HUDTheme theme) {
    switch (theme) {
    case HUDTheme::system:
        return std::nullopt;
    case HUDTheme::light:
        return ColorScheme::light;
    case HUDTheme::dark:
        return ColorScheme::dark;
    }
    return std::nullopt;
}

} // namespace ovrik
