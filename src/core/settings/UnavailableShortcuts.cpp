/*
 * Turns the chords the tap reports as held elsewhere into the names the user wrote for them,
 * walking applications, then desktops, then the search switcher.
 */
#include "core/settings/UnavailableShortcuts.h"

#include "core/config/Config.h"

#include <algorithm>

namespace ovrik {

std::vector<std::string> unavailableShortcutNames(const Config& config,
                                                  const std::vector<ParsedShortcut>& unavailable) {
    std::vector<std::string> names;
    auto note = [&](bool enabled, const std::vector<std::string>& tokens) {
        if (!enabled)
            return;
        auto chord = ParsedShortcut::parse(tokens);
        // A binding whose tokens do not parse is skipped, as is one whose chord is not in the
        // unavailable list.
        if (!chord || std::find(unavailable.begin(), unavailable.end(), *chord) == unavailable.end())
            return;
        // Two bindings with the same display string are named once; tokens that give no display
        // string add nothing, even when their chord is held.
        if (auto name = ParsedShortcut::displayString(tokens);
            name && std::find(names.begin(), names.end(), *name) == names.end())
            names.push_back(*name);
    };
    for (const auto& [name, binding] : config.applications)
        note(binding.enabled, binding.shortcut);
    for (const auto& space : config.spaces)
        note(space.enabled, space.shortcut);
    note(config.palette.enabled, config.palette.shortcut);
    return names;
}

} // namespace ovrik
