/*
 * Helpers for the Search Switcher options: labels for sort order, match scope and result limit,
 * stepping the limit, editing the excluded-app list through the settings store, and naming an app
 * for display.
 */
#include "core/settings/SearchSwitchOptions.h"

#include "core/config/SettingsStore.h"
#include "platform/InstalledApplications.h"

#include <algorithm>

namespace ovrik::SearchSwitchOptions {

std::string_view sortOrderLabel(PaletteSortOrder order) {
    switch (order) {
    case PaletteSortOrder::appGrouped:
        return "Grouped by app";
    case PaletteSortOrder::alphabetical:
        return "Alphabetical";
    case PaletteSortOrder::mostUsed:
        return "Most used";
    }
    // Reached only for a value outside the listed cases; it falls back to the first label.
    return "Grouped by app";
}

std::string_view matchScopeLabel(PaletteMatchScope scope) {
    switch (scope) {
    case PaletteMatchScope::titleAndApp:
        return "Title and app";
    case PaletteMatchScope::titleOnly:
        return "Title only";
    case PaletteMatchScope::appOnly:
        return "App only";
    }
    return "Title and app";
}

std::string limitLabel(int64_t maxResults) {
    return maxResults == 0 ? "No limit" : std::to_string(maxResults);
}

// Any direction not above 0 steps down. A value already at or past the bound in that direction is
// returned unchanged; otherwise it moves by kLimitStep and is clamped into range.
int64_t steppedLimit(int64_t maxResults, int direction) {
    if (direction > 0) {
        if (maxResults >= kLimitMax)
            return maxResults;
        return std::clamp(maxResults + kLimitStep, kLimitMin, kLimitMax);
    }
    if (maxResults <= kLimitMin)
        return maxResults;
    return std::clamp(maxResults - kLimitStep, kLimitMin, kLimitMax);
}

void addExcluded(SettingsStore& settings, const std::string& bundleId) {
    settings.update([&](Config& c) {
        auto& ids = c.palette.excludedBundleIds;
        // Adding an id already listed leaves the list as it is.
        if (std::find(ids.begin(), ids.end(), bundleId) == ids.end())
            ids.push_back(bundleId);
    });
}

void removeExcluded(SettingsStore& settings, const std::string& bundleId) {
    // Removes every copy of the id; an absent id changes nothing.
    settings.update([&](Config& c) { std::erase(c.palette.excludedBundleIds, bundleId); });
}

std::string appName(const platform::InstalledApplications* installed, const std::string& bundleId) {
    if (installed)
        if (auto app = installed->application(bundleId); app && !app->name.empty())
            return app->name;
    // Falls back to the bundle id with no lookup, an unknown app or an empty name.
    return bundleId;
}

} // namespace ovrik::SearchSwitchOptions
