#pragma once

#include "core/config/HUDActions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ovrik {

// What a key-down means while a switch session is live.
enum class SessionKey {
    none,     // swallowed without effect
    cancel,   // Escape
    forward,  // Tab, Down Arrow, the chord's own key
    backward, // Up Arrow, the chord's own key with Shift added
    commit,   // Return: activate the selected window now
    close,    // the configured action keys
    minimize,
    quit,
};

// Reads one key-down of a live session. Pure: the controller decides what the key does.
struct SessionKeys {
    static constexpr int64_t escape = 53;
    static constexpr int64_t tab = 48;
    static constexpr int64_t returnKey = 36;
    static constexpr int64_t downArrow = 125;
    static constexpr int64_t upArrow = 126;
    static constexpr uint64_t shiftFlag = 0x20000;

    struct Context {
        int64_t triggerKeyCode = 0;
        uint64_t chordModifiers = 0; // the binding's own modifiers
        bool reverseCycleWithShift = true;
        HUDActions actions;
    };

    static SessionKey classify(const std::optional<std::string>& character, int64_t keyCode, uint64_t flags,
                               const Context& context);
    // The action a key character triggers; an unset or longer-than-one-character action never matches.
    static SessionKey action(const std::string& character, const HUDActions& actions);
};

} // namespace ovrik
