#pragma once

#include "core/config/ConfigEnums.h"
#include "core/theming/ColorScheme.h"
#include "core/theming/Theme.h"

#include <optional>
#include <span>
#include <string_view>

namespace ovrik {

// A preset as the appearance pane offers it.
struct ThemePresetEntry {
    ThemePreset preset;
    std::string_view label;     // the name the appearance pane shows
    std::optional<Theme> theme; // none for following the desktop and for the custom theme
};

// Every preset once, in the order of the configuration's cases, which is the order the
// appearance pane shows them in.
std::span<const ThemePresetEntry> themePresets();

// The built-in theme of a preset; none for following the desktop and for the custom theme.
std::optional<Theme> builtIn(ThemePreset preset);
// The name the appearance pane shows.
std::string_view label(ThemePreset preset);
// The scheme a follow-system overlay is forced to; none leaves it to the desktop.
std::optional<ColorScheme> colorScheme(HUDTheme theme);

} // namespace ovrik
