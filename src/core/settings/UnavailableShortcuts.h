#pragma once

#include "core/shortcuts/ParsedShortcut.h"
#include "core/support/Signal.h"

#include <string>
#include <vector>

namespace ovrik {

struct Config;

// The chords the global tap asked for but never receives, because another program holds them.
// The settings panes note them beside the bindings that use them.
class UnavailableShortcuts {
public:
    virtual ~UnavailableShortcuts() = default;
    virtual std::vector<ParsedShortcut> unavailableShortcuts() const = 0;
    // Emitted when that list changes.
    Signal<> unavailableShortcutsChanged;
};

// How the user names the enabled chords of `config` that are `unavailable`, each once, in the
// order the panes list them: applications, desktops, the search switcher.
std::vector<std::string> unavailableShortcutNames(const Config& config,
                                                  const std::vector<ParsedShortcut>& unavailable);

} // namespace ovrik
