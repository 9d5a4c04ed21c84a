/*
 * Builds two lookup tables for named keys from one list of rows: token to character and display
 * name, and virtual key code to token. Each table is filled on first use from a fresh copy of the
 * rows and kept in a function-local static, and the three lookups read only those tables.
 */
#include "core/shortcuts/NamedKey.h"

#include "core/text/Text.h"

#include <string>
#include <vector>

namespace ovrik {

namespace {

struct Row {
    std::string token;
    // The character key events report for the key; it becomes UTF-8 when the token table is built.
    char32_t character;
    std::string glyph;
    int64_t keyCode; // -1: no key code entry
};

// Fifteen fixed rows followed by f1 to f20, thirty-five in all.
std::vector<Row> rows() {
    std::vector<Row> r = {
        {"space", U' ', "Space", 49},
        {"tab", U'\t', "Tab", 48},
        {"return", U'\r', "Enter", 36},
        {"enter", U'\x03', "Keypad Enter", 76},
        {"escape", U'\x1B', "Esc", -1},
        {"delete", U'\x7F', "Backspace", 51},
        {"forwarddelete", U'\uF728', "Delete", 117},
        {"left", U'\uF702', "\u2190", 123},
        {"right", U'\uF703', "\u2192", 124},
        {"up", U'\uF700', "\u2191", 126},
        {"down", U'\uF701', "\u2193", 125},
        {"home", U'\uF729', "Home", 115},
        {"end", U'\uF72B', "End", 119},
        {"pageup", U'\uF72C', "Page Up", 116},
        {"pagedown", U'\uF72D', "Page Down", 121},
    };
    // Function keys: "f" + n types U+F703 + n and shows "F" + n.
    const int64_t functionKeyCodes[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                        103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    // n starts at 1, so each function key reads its code at index n - 1 and its character lies one
    // past U+F703 and beyond: f1 types U+F704.
    for (int n = 1; n <= 20; ++n)
        r.push_back({"f" + std::to_string(n), static_cast<char32_t>(0xF703 + n), "F" + std::to_string(n),
                     functionKeyCodes[n - 1]});
    return r;
}

} // namespace

const std::map<std::string, NamedKey::Entry, std::less<>>& NamedKey::table() {
    static const auto t = [] {
        std::map<std::string, Entry, std::less<>> m;
        for (auto& row : rows())
            m.emplace(row.token, Entry{text::fromUtf32(std::u32string(1, row.character)), row.glyph});
        return m;
    }();
    return t;
}

const std::map<int64_t, std::string>& NamedKey::tokenByKeyCode() {
    static const auto t = [] {
        std::map<int64_t, std::string> m;
        for (auto& row : rows())
            if (row.keyCode >= 0)
                m.emplace(row.keyCode, row.token);
        return m;
    }();
    return t;
}

std::optional<std::string> NamedKey::character(std::string_view token) {
    // The alias is mapped before the lookup and has no row of its own.
    if (token == "spacebar")
        token = "space";
    const auto& t = table();
    auto it = t.find(token);
    if (it == t.end())
        return std::nullopt;
    return it->second.character;
}

std::optional<std::string> NamedKey::glyph(std::string_view character) {
    // A linear scan in token order that returns the first entry whose UTF-8 character matches
    // exactly: " " yields "Space".
    for (const auto& [token, entry] : table())
        if (entry.character == character)
            return entry.glyph;
    return std::nullopt;
}

std::optional<std::string> NamedKey::token(int64_t keyCode) {
    const auto& t = tokenByKeyCode();
    auto it = t.find(keyCode);
    if (it == t.end())
        return std::nullopt;
    return it->second;
}

} // namespace ovrik
