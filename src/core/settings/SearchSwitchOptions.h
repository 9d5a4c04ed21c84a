#pragma once

#include "core/config/ConfigEnums.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ovrik {

class SettingsStore;
namespace platform {
class InstalledApplications;
}

// The search switcher pane's choices and edits that are more than a field binding.
namespace SearchSwitchOptions {

// The "Limit results" stepper: 0 (no limit) to 50 in steps of 5.
inline constexpr int64_t kLimitMin = 0;
inline constexpr int64_t kLimitMax = 50;
inline constexpr int64_t kLimitStep = 5;

std::string_view sortOrderLabel(PaletteSortOrder order);
std::string_view matchScopeLabel(PaletteMatchScope scope);
// "No limit" for 0, else the stored number as it is, also one above the stepper's range.
std::string limitLabel(int64_t maxResults);
// The value one step up or down (direction +1 or -1) inside the stepper's range; a value stored
// outside the range comes back into it. At an end of the range the value stays.
int64_t steppedLimit(int64_t maxResults, int direction);

// Appends the identifier unless it is there already (then nothing is written).
void addExcluded(SettingsStore& settings, const std::string& bundleId);
// Removes every occurrence, keeping the order of the rest.
void removeExcluded(SettingsStore& settings, const std::string& bundleId);
// The installed application's name, or the identifier itself.
std::string appName(const platform::InstalledApplications* installed, const std::string& bundleId);

} // namespace SearchSwitchOptions

} // namespace ovrik
