#pragma once

#include "core/theming/Color.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// The panes of the settings window, in sidebar order. The raw values are what callers pass to
// open the window on a pane.
enum class SettingsPane {
    home,
    general,
    switcherBehavior,
    shortcuts,
    switcherAppearance,
    desktops,
    searchSwitchBehavior,
    searchSwitchAppearance,
    help,
    support,
};

struct SettingsPaneInfo {
    std::string_view rawValue;
    std::string_view title;
    std::string_view subtitle;
    std::string_view symbol;
    Color tint;
};

// A titled section of the sidebar; the first has no title.
struct SettingsPaneGroup {
    std::optional<std::string> header;
    std::vector<SettingsPane> panes;
    // The header, else the raw value of the first pane, else empty.
    std::string id() const;
};

namespace SettingsPanes {

inline constexpr std::array<SettingsPane, 10> allCases = {
    SettingsPane::home,
    SettingsPane::general,
    SettingsPane::switcherBehavior,
    SettingsPane::shortcuts,
    SettingsPane::switcherAppearance,
    SettingsPane::desktops,
    SettingsPane::searchSwitchBehavior,
    SettingsPane::searchSwitchAppearance,
    SettingsPane::help,
    SettingsPane::support,
};

SettingsPaneInfo info(SettingsPane pane);
// The subtitle the header shows: About promises feedback only in a build that has an address for
// it (its feedback rows are left out otherwise).
std::string_view subtitle(SettingsPane pane, bool offersFeedback);
// Exactly the raw values of the panes; anything else is no pane.
std::optional<SettingsPane> fromRawValue(std::string_view raw);
// The pane a window opened with `initialPaneId` shows first: the named pane, else Home.
SettingsPane initial(const std::optional<std::string>& initialPaneId);
const std::vector<SettingsPaneGroup>& groups();

} // namespace SettingsPanes

} // namespace ovrik
