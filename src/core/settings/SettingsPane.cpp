/*
 * Describes each settings pane (raw value, title, subtitle, symbol, tint) and groups them for the
 * sidebar. info() is the one table of pane facts; fromRawValue() and initial() turn an identifier
 * from a caller back into a pane, and groups() gives the fixed sidebar sections.
 */
#include "core/settings/SettingsPane.h"

namespace ovrik {

// A header names its group; the untitled first group falls back to its first pane's raw value, so
// it reads "home".
std::string SettingsPaneGroup::id() const {
    if (header)
        return *header;
    if (!panes.empty())
        return std::string(SettingsPanes::info(panes.front()).rawValue);
    return {};
}

namespace SettingsPanes {

// Every case returns its own distinct raw value, which fromRawValue() relies on to map a string
// back to exactly one pane; titles repeat ("Behavior", "Appearance") and so cannot serve as keys.
SettingsPaneInfo info(SettingsPane pane) {
    switch (pane) {
    case SettingsPane::home:
        return {"home", "Home", "Your switcher at a glance.", "house.fill",
                Color::system(SystemColor::accent)};
    case SettingsPane::general:
        return {"general", "General", "Config file, launch at login, and updates.", "gearshape.fill",
                Color::system(SystemColor::gray)};
    case SettingsPane::switcherBehavior:
        return {"switcherBehavior", "Behavior", "How the switcher resolves, animates, and where it appears.",
                "macwindow.on.rectangle", Color::system(SystemColor::blue)};
    case SettingsPane::shortcuts:
        return {"shortcuts", "Shortcuts", "Bind a keyboard shortcut to jump straight to an app.",
                "keyboard.fill", Color::system(SystemColor::blue)};
    case SettingsPane::switcherAppearance:
        return {"switcherAppearance", "Appearance", "Theme, size, and transparency of the switcher overlay.",
                "paintpalette.fill", Color::system(SystemColor::blue)};
    case SettingsPane::desktops:
        return {"desktops", "Desktops",
                "Jump to a desktop by its number: 1 is your window manager's first desktop.",
                "rectangle.split.3x1.fill", Color::system(SystemColor::purple)};
    case SettingsPane::searchSwitchBehavior:
        return {"searchSwitchBehavior", "Behavior", "Search every window across all apps and jump to it.",
                "magnifyingglass", Color::system(SystemColor::teal)};
    case SettingsPane::searchSwitchAppearance:
        return {"searchSwitchAppearance", "Appearance",
                "Theme, size, and transparency of the Search Switcher palette.", "paintbrush.fill",
                Color::system(SystemColor::teal)};
    case SettingsPane::help:
        return {"help", "Help", "How shortcuts work and how to build them.", "questionmark.circle.fill",
                Color::system(SystemColor::green)};
    case SettingsPane::support:
        return {"support", "About", "What's new, send feedback, and about Ovrik.", "info.circle.fill",
                Color::system(SystemColor::pink)};
    }
    // Reached only for a value outside the listed enumerators, which then reads as Home.
    return info(SettingsPane::home);
}

// Only About changes with the build; every other pane keeps the subtitle from info().
std::string_view subtitle(SettingsPane pane, bool offersFeedback) {
    if (pane == SettingsPane::support && !offersFeedback)
        return "What's new and about Ovrik.";
    return info(pane).subtitle;
}

// Searches allCases in sidebar order, comparing exact bytes, so "Home" or "home " match no pane.
std::optional<SettingsPane> fromRawValue(std::string_view raw) {
    for (SettingsPane pane : allCases)
        if (info(pane).rawValue == raw)
            return pane;
    return std::nullopt;
}

// An absent identifier and an unknown one both end on Home, so a bad identifier never fails to
// open the window.
SettingsPane initial(const std::optional<std::string>& initialPaneId) {
    if (initialPaneId)
        if (auto pane = fromRawValue(*initialPaneId))
            return *pane;
    return SettingsPane::home;
}

// The table is built on the first call and kept, so the returned reference stays valid for the
// whole run.
const std::vector<SettingsPaneGroup>& groups() {
    static const std::vector<SettingsPaneGroup> table = {
        {std::nullopt, {SettingsPane::home, SettingsPane::general}},
        {"App Switcher",
         {SettingsPane::switcherBehavior, SettingsPane::shortcuts, SettingsPane::switcherAppearance}},
        {"Desktop Switcher", {SettingsPane::desktops}},
        {"Search Switcher", {SettingsPane::searchSwitchBehavior, SettingsPane::searchSwitchAppearance}},
        {"Help & About", {SettingsPane::help, SettingsPane::support}},
    };
    return table;
}

} // namespace SettingsPanes

} // namespace ovrik
