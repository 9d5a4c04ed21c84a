#pragma once

#include "core/shortcuts/ShortcutBinding.h"

#include <optional>

namespace ovrik {

// The global keyboard tap: matches key-downs against the chords and reports to its delegate.
class ShortcutTap {
public:
    virtual ~ShortcutTap() = default;

    // Installs and enables the tap; true when one is installed afterwards.
    virtual bool start() = 0;
    // Removes the tap and forgets the engaged chord.
    virtual void stop() = 0;
    // Each replaces one set of chords whole, from the next event on; none restarts the tap or
    // touches an engaged chord.
    virtual void update(ShortcutMap shortcuts) = 0;
    virtual void update(SpaceShortcutMap spaceShortcuts) = 0;
    virtual void update(std::optional<ParsedShortcut> paletteShortcut) = 0;
    // The watchdog step: true when the tap is installed and enabled afterwards.
    virtual bool ensureEnabled() = 0;
};

} // namespace ovrik
