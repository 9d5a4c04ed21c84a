#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ovrik {

// The keys that type no printable character of their own (Space, Return, the arrows, the
// function keys, ...): their configuration tokens, the characters key events report for them,
// their display names (as Linux desktops write them: "Enter", "Esc", arrows as arrows) and
// their virtual key codes. The tables are built once and never change.
struct NamedKey {
    struct Entry {
        std::string character;
        std::string glyph;
    };

    // Token -> character and glyph, 35 entries.
    static const std::map<std::string, Entry, std::less<>>& table();
    // Virtual key code -> token, 34 entries (Escape has none).
    static const std::map<int64_t, std::string>& tokenByKeyCode();

    // The character of a key token; "spacebar" reads as "space". The token is looked up as given,
    // so callers lower-case it first.
    static std::optional<std::string> character(std::string_view token);
    // The display name of the named key whose character this is.
    static std::optional<std::string> glyph(std::string_view character);
    static std::optional<std::string> token(int64_t keyCode);
};

} // namespace ovrik
