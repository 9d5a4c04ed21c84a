#pragma once

#include "core/config/ConfigEnums.h"
#include "core/theming/ColorScheme.h"
#include "core/theming/Theme.h"

#include <optional>
#include <string_view>

namespace ovrik {

// The built-in theme of a preset; none for following the desktop and for the custom theme.
std::optional<Theme> builtIn(ThemePreset preset);
// The name the appearance pane shows.
std::string_view label(ThemePreset preset);
// The scheme a follow-system overlay is forced to; none leaves it to the desktop.
std::optional<ColorScheme> colorScheme(HUDTheme theme);

} // namespace ovrik
