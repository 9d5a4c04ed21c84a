/*
 * Builds the Help pane's shortcut card from the store: application bindings in the store's sorted
 * order, desktop bindings by position, and the search switcher row, each list cut to maxRows with
 * the rest counted.
 */
#include "core/settings/LiveShortcuts.h"

#include <algorithm>

namespace ovrik {

LiveShortcuts LiveShortcuts::from(const SettingsStore& store, int maxRows) {
    // A negative maxRows counts as 0: no rows, and every binding goes to overflow.
    const size_t cap = static_cast<size_t>(std::max(0, maxRows));
    LiveShortcuts out;

    const auto apps = store.sortedApplications();
    if (apps.empty())
        out.applications.emptyHint = "No app shortcuts yet. Add one in App Switcher \u203A Shortcuts.";
    for (size_t i = 0; i < apps.size() && i < cap; ++i)
        out.applications.rows.push_back(
            {apps[i].name, apps[i].config.shortcut, apps[i].config.enabled, apps[i].config.bundleId});
    // Seven bindings with maxRows 5 give five rows and overflow 2, shown as "+ 2 more".
    out.applications.overflow = apps.size() > cap ? static_cast<int>(apps.size() - cap) : 0;

    auto spaces = store.config().spaces;
    // Stable, so desktops sharing a position keep their configured order.
    std::stable_sort(spaces.begin(), spaces.end(),
                     [](const SpaceBinding& a, const SpaceBinding& b) { return a.position < b.position; });
    if (spaces.empty())
        out.desktops.emptyHint = "No desktop shortcuts yet. Bind one in Desktop Switcher.";
    for (size_t i = 0; i < spaces.size() && i < cap; ++i)
        out.desktops.rows.push_back(
            {"Desktop " + std::to_string(spaces[i].position), spaces[i].shortcut, spaces[i].enabled, {}});
    out.desktops.overflow = spaces.size() > cap ? static_cast<int>(spaces.size() - cap) : 0;

    const auto& palette = store.config().palette;
    out.searchSwitcher = {palette.enabled ? "Open Search Switcher" : "Open Search Switcher (turned off)",
                          palette.shortcut,
                          palette.enabled,
                          {}};
    return out;
}

std::string LiveShortcuts::overflowText(int count) {
    return "+ " + std::to_string(count) + " more";
}

} // namespace ovrik
