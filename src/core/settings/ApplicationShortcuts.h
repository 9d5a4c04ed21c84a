#pragma once

#include "core/shortcuts/ParsedShortcut.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

class SettingsStore;

// The application shortcuts pane's rows: what each shows besides its stored fields, and the
// edits a row makes in place.
namespace ApplicationShortcuts {

// "1 shortcut", "2 shortcuts".
std::string countFooter(size_t count);
// "Also used by “<other>”." when another binding, on or off, has the same chord.
std::optional<std::string> shortcutConflict(const SettingsStore& settings, const std::string& name,
                                            const std::vector<std::string>& tokens);
// The stored shortcut of a binding; empty when there is no such binding.
std::vector<std::string> shortcut(const SettingsStore& settings, const std::string& name);
// The stored switch of a binding; on when there is no such binding.
bool enabled(const SettingsStore& settings, const std::string& name);
// Switches an existing binding on or off; a binding that has gone is not brought back.
void setEnabled(SettingsStore& settings, const std::string& name, bool enabled);
// Whether an enabled binding's chord is among those another program holds.
bool isUnavailable(const std::vector<std::string>& tokens, bool enabled,
                   const std::vector<ParsedShortcut>& unavailable);

inline constexpr const char* kUnavailableNote = "Another program already uses this shortcut";

} // namespace ApplicationShortcuts

} // namespace ovrik
