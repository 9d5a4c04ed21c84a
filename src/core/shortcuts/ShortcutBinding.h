#pragma once

#include "core/shortcuts/ParsedShortcut.h"

#include <map>
#include <string>

namespace ovrik {

// One application chord: an enabled application entry of the configuration whose shortcut parses.
struct ShortcutBinding {
    std::string displayName; // the entry's key in the configuration's applications map
    std::string bundleId;
    ParsedShortcut shortcut;
};

// The tap's application chords and desktop chords (chord -> 1-based desktop position).
using ShortcutMap = std::map<ParsedShortcut, ShortcutBinding>;
using SpaceShortcutMap = std::map<ParsedShortcut, int>;

} // namespace ovrik
