/*
 * Turns a menu render state into the status item's texts and rows as plain values, and remembers
 * the last rendered state so the shell can skip rebuilding an unchanged menu. Every member except
 * needsRebuild is static and reads only its arguments; needsRebuild both compares and records, so
 * each call with a new state counts as a render.
 */
#include "core/shell/StatusMenuModel.h"

#include "core/shortcuts/ParsedShortcut.h"

namespace ovrik {

// Rows keep a fixed order and optional ones are dropped: when permitted, with no update and no
// update checks, four rows remain: Settings, Open Config File, Reload Config and Quit Ovrik.
std::vector<MenuRow> StatusMenuModel::rows(const MenuRenderState& state) {
    std::vector<MenuRow> out;
    if (!state.permitted)
        out.push_back(
            {"Set Up a Window Manager\u2026", MenuCommand::grantPermissions, "", "lock.open", true});
    if (state.availableUpdate)
        out.push_back({"Update Available (" + *state.availableUpdate + ")\u2026",
                       MenuCommand::openLatestRelease, "", "arrow.up.circle", true});
    out.push_back({"Settings\u2026", MenuCommand::openSettings, ",", "gearshape", false});
    if (state.checksForUpdates)
        out.push_back(
            {"Check for Updates\u2026", MenuCommand::checkForUpdates, "", "arrow.down.circle", false});
    out.push_back({"Open Config File", MenuCommand::openConfigFile, "", "doc.text", false});
    out.push_back({"Reload Config", MenuCommand::reloadConfig, "r", "arrow.clockwise", true});
    out.push_back({"Quit Ovrik", MenuCommand::quit, "q", "power", false});
    return out;
}

std::string StatusMenuModel::tooltip(bool permitted, const std::optional<std::string>& availableUpdate,
                                     const std::vector<std::string>& unavailableShortcuts) {
    // Without a window manager the update waits in the menu: finishing the setup comes first.
    if (!permitted)
        return "Ovrik needs a window manager that supports EWMH. Click for setup.";
    // One line follows for each shortcut another program holds: with no update and two such names
    // the tooltip has three lines.
    std::string text = availableUpdate ? "Ovrik is active. Version " + *availableUpdate + " is available."
                                       : "Ovrik is active.";
    for (const auto& name : unavailableShortcuts)
        text += "\n" + name + " is already used by another program.";
    return text;
}

std::string StatusMenuModel::statusText(bool isActive, int shortcutCount) {
    if (!isActive)
        return "Needs a window manager";
    // Only exactly one takes the singular: 1 gives "Active · 1 shortcut", while 0 and 3 give
    // "shortcuts".
    return "Active \u00B7 " + std::to_string(shortcutCount) + " shortcut" + (shortcutCount == 1 ? "" : "s");
}

int StatusMenuModel::enabledShortcutCount(const Config& config) {
    int count = 0;
    for (const auto& [name, app] : config.applications)
        if (app.enabled && ParsedShortcut::parse(app.shortcut))
            ++count;
    for (const auto& space : config.spaces)
        if (space.enabled && ParsedShortcut::parse(space.shortcut))
            ++count;
    return count;
}

std::string StatusMenuModel::appVersion(std::string_view buildVersion) {
    return buildVersion.empty() ? std::string("\u2014") : std::string(buildVersion);
}

// An equal state returns false and leaves the stored one in place; any other state is copied in
// and counts as rendered.
bool StatusMenuModel::needsRebuild(const MenuRenderState& state) {
    if (last_ && *last_ == state)
        return false;
    last_ = state;
    return true;
}

} // namespace ovrik
