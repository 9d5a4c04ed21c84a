/*
 * Reads and edits the per-application bindings kept in the settings store's configuration, keyed
 * by name in `applications`. Every read goes to the store's current configuration, and the one
 * write goes through its update call, so nothing is cached between calls.
 */
#include "core/settings/ApplicationShortcuts.h"

#include "core/config/SettingsStore.h"

#include <algorithm>

namespace ovrik::ApplicationShortcuts {

std::string countFooter(size_t count) {
    return count == 1 ? "1 shortcut" : std::to_string(count) + " shortcuts";
}

std::optional<std::string> shortcutConflict(const SettingsStore& settings, const std::string& name,
                                            const std::vector<std::string>& tokens) {
    // An empty token list is no chord to collide with, so no conflict is reported and the store is
    // not asked.
    if (tokens.empty())
        return std::nullopt;
    if (auto other = settings.conflictingApplication(tokens, name))
        return "Also used by \u201C" + *other + "\u201D.";
    return std::nullopt;
}

std::vector<std::string> shortcut(const SettingsStore& settings, const std::string& name) {
    const auto& apps = settings.config().applications;
    auto it = apps.find(name);
    return it == apps.end() ? std::vector<std::string>{} : it->second.shortcut;
}

bool enabled(const SettingsStore& settings, const std::string& name) {
    const auto& apps = settings.config().applications;
    auto it = apps.find(name);
    // A name missing from the map reads as enabled, and the short-circuit keeps the end iterator
    // from being dereferenced.
    return it == apps.end() || it->second.enabled;
}

void setEnabled(SettingsStore& settings, const std::string& name, bool on) {
    settings.update([&](Config& c) {
        // The lookup happens inside the update so that a binding removed in the meantime is
        // skipped rather than created anew.
        if (auto it = c.applications.find(name); it != c.applications.end())
            it->second.enabled = on;
    });
}

bool isUnavailable(const std::vector<std::string>& tokens, bool enabled,
                   const std::vector<ParsedShortcut>& unavailable) {
    if (!enabled)
        return false;
    // Tokens that don't parse to a chord give no value and so are never reported unavailable.
    auto chord = ParsedShortcut::parse(tokens);
    return chord && std::find(unavailable.begin(), unavailable.end(), *chord) != unavailable.end();
}

} // namespace ovrik::ApplicationShortcuts
