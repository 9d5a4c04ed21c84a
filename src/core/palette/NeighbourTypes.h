#pragma once

// Stand-ins for the configuration and window-geometry types that the palette reads, until the
// configuration and window services publish theirs; then this file goes and their headers are
// included instead. Only the fields the palette uses are here.

#include <string>
#include <vector>

namespace ovrik {

enum class HUDPlacement { mouseScreen, menuBarScreen };
enum class PaletteSortOrder { appGrouped, alphabetical, mostUsed };
enum class PaletteMatchScope { titleAndApp, titleOnly, appOnly };

struct Appearance {
    double scale = 1.0;
    bool truncateTitles = true;
    bool operator==(const Appearance&) const = default;
};

struct CommandPaletteConfig {
    bool enabled = true;
    std::vector<std::string> shortcut{"option", "space"};
    HUDPlacement placement = HUDPlacement::mouseScreen;
    Appearance appearance;
    std::vector<std::string> excludedBundleIds;
    PaletteSortOrder sortOrder = PaletteSortOrder::appGrouped;
    PaletteMatchScope matchScope = PaletteMatchScope::titleAndApp;
    int maxResults = 0;
    bool operator==(const CommandPaletteConfig&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

} // namespace ovrik
