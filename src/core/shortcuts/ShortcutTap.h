#pragma once

#include "core/shortcuts/ShortcutBinding.h"
#include "core/support/Signal.h"

#include <optional>
#include <vector>

namespace ovrik {

// Every chord of one configuration, handed to the tap in one go.
struct ShortcutChords {
    ShortcutMap shortcuts;
    SpaceShortcutMap spaceShortcuts;
    std::optional<ParsedShortcut> paletteShortcut;
};

// The global keyboard tap: matches key-downs against the chords and reports to its delegate.
class ShortcutTap {
public:
    virtual ~ShortcutTap() = default;

    // Installs and enables the tap; true when one is installed afterwards.
    virtual bool start() = 0;
    // Removes the tap. A session its chord started ends as if the chord were let go: no release
    // could be heard any more.
    virtual void stop() = 0;
    // Each replaces one set of chords whole, from the next event on; none restarts the tap or
    // touches an engaged chord.
    virtual void update(ShortcutMap shortcuts) = 0;
    virtual void update(SpaceShortcutMap spaceShortcuts) = 0;
    virtual void update(std::optional<ParsedShortcut> paletteShortcut) = 0;
    // Replaces all three sets at once, so the session is asked for the chords once, and asks
    // again for those another program held (one that became free is heard from now on).
    virtual void update(ShortcutChords chords) = 0;
    // The watchdog step: true when the tap is installed and enabled afterwards.
    virtual bool ensureEnabled() = 0;

    // Chords of the installed tap that another program holds, so they never reach us (sorted).
    virtual std::vector<ParsedShortcut> unavailableShortcuts() const = 0;
    // Emitted when that list changes.
    Signal<> unavailableShortcutsChanged;
};

} // namespace ovrik
