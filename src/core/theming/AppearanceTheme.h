#pragma once

#include "core/config/Appearance.h"
#include "core/theming/ResolvedTheme.h"
#include "core/theming/Theme.h"

#include <optional>

namespace ovrik {

// The theme an appearance stands for, before any repair; none when it follows the desktop.
// A custom appearance without a usable code falls back to Tokyo Night.
std::optional<Theme> activeTheme(const Appearance& appearance);
// Where the appearance pane's colour editor starts: a decodable custom code wins whatever the
// preset, then the preset's own theme, then Tokyo Night.
Theme editingTheme(const Appearance& appearance);
// What an overlay draws. Computed afresh each time, so an edited configuration shows at once.
ResolvedTheme resolved(const Appearance& appearance);

} // namespace ovrik
