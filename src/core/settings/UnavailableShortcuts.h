#pragma once

#include "core/shortcuts/ParsedShortcut.h"
#include "core/support/Signal.h"

#include <vector>

namespace ovrik {

// The chords the global tap asked for but never receives, because another program holds them.
// The settings panes note them beside the bindings that use them.
class UnavailableShortcuts {
public:
    virtual ~UnavailableShortcuts() = default;
    virtual std::vector<ParsedShortcut> unavailableShortcuts() const = 0;
    // Emitted when that list changes.
    Signal<> unavailableShortcutsChanged;
};

} // namespace ovrik
