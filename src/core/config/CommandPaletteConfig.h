#pragma once

#include "core/config/Appearance.h"
#include "core/config/ConfigEnums.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovrik {

// The Search Switcher; it copies this section each time it opens.
struct CommandPaletteConfig {
    bool enabled = true;
    // Not Alt+Space alone: that is the window menu of openbox, xfwm4, KWin and Mutter.
    std::vector<std::string> shortcut{"control", "option", "space"};
    HUDPlacement placement = HUDPlacement::mouseScreen;
    Appearance appearance;
    std::vector<std::string> excludedBundleIds;
    PaletteSortOrder sortOrder = PaletteSortOrder::appGrouped;
    PaletteMatchScope matchScope = PaletteMatchScope::titleAndApp;
    int64_t maxResults = 0; // 0 is no limit; decoding gives 0 or 5...100

    static const CommandPaletteConfig& defaultValue();
    bool operator==(const CommandPaletteConfig&) const = default;
};

} // namespace ovrik
