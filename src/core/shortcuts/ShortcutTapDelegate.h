#pragma once

#include "core/shortcuts/ShortcutBinding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ovrik {

// What the keyboard tap tells the switching engine. Every call comes on the main thread from
// inside the tap's event handling and must return at once: slow work is scheduled, not done.
class ShortcutTapDelegate {
public:
    virtual ~ShortcutTapDelegate() = default;

    // A switch session is live: every key-down goes to sessionKeyDown.
    virtual bool isSessionActive() const = 0;
    // An application chord was pressed (the key-down is swallowed).
    virtual void shortcutTriggered(const ShortcutBinding& binding, int64_t keyCode) = 0;
    // The desktop chord of this 1-based position was pressed (swallowed).
    virtual void spaceShortcutTriggered(int position) = 0;
    // The search switcher is open: key-downs pass to it, except its own chord.
    virtual bool isPaletteOpen() const = 0;
    // The search switcher's chord was pressed (swallowed).
    virtual void paletteToggleTriggered() = 0;
    // A key-down during a session, with the tap's key character (absent when the key types
    // none) and the event's full flags. True swallows the key-down.
    virtual bool sessionKeyDown(const std::optional<std::string>& character, int64_t keyCode,
                                uint64_t flags) = 0;
    // A modifier of the chord that started the session was released.
    virtual void modifiersReleased() = 0;
};

} // namespace ovrik
