#pragma once

#include "platform/KeyEventSource.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// A global chord read from a configuration token list such as ["option","space"]: modifier
// tokens first, the key last.
struct ParsedShortcut {
    // KeyFlags bits within the chord mask; never empty after a successful parse.
    uint64_t modifiers = 0;
    // One character (grapheme cluster), lower-cased; the named key's character for a named key.
    std::string key;
    // The same bits, kept for rendering the chord.
    uint64_t displayModifiers = 0;

    // Absent when the list is no valid shortcut. The command key is also "super", as the views
    // name it.
    static std::optional<ParsedShortcut> parse(const std::vector<std::string>& tokens);
    // Why a list is no valid shortcut, for a person to fix it: the word at fault and the words
    // that would do in its place. Absent when the list parses.
    static std::optional<std::string> problem(const std::vector<std::string>& tokens);
    // A token list as the file writes it, for messages: ["control", "t"].
    static std::string literal(const std::vector<std::string>& tokens);
    // The canonical token list of a chord: "control", "option", "shift", "command" for the bits
    // present, in that order, then the key lower-cased.
    static std::vector<std::string> tokens(uint64_t modifiers, std::string_view key);
    // A token list as Linux desktops write a chord ("Ctrl+Super+1", "Alt+Space"), absent when it
    // does not parse.
    static std::optional<std::string> displayString(const std::vector<std::string>& tokens);
    // The modifiers' names in display order: "Ctrl", "Alt", "Shift", "Super".
    static const std::vector<std::string>& modifierNames();

    // The event's chord modifiers are exactly these; bits outside the chord mask are ignored.
    bool matches(uint64_t flags) const { return (flags & platform::KeyFlags::chordMask) == modifiers; }

    // Modifiers and key only; keys compare by canonical equivalence.
    friend bool operator==(const ParsedShortcut& a, const ParsedShortcut& b);
    // Orders the chord maps consistently with ==.
    friend bool operator<(const ParsedShortcut& a, const ParsedShortcut& b);
};

} // namespace ovrik

template <> struct std::hash<ovrik::ParsedShortcut> {
    size_t operator()(const ovrik::ParsedShortcut& s) const noexcept;
};
