/*
 * Splits a shortcut's display text into key-cap texts, tints them, spells them out for screen
 * readers and scales their sizes. The token overload first renders the tokens through
 * ParsedShortcut. A rendering that is absent or empty stays absent through every later step and
 * ends as the single warning cap or the invalid label.
 */
#include "core/design/KeyCaps.h"

#include "core/shortcuts/ParsedShortcut.h"

#include <map>
#include <string_view>

namespace ovrik {

std::optional<std::vector<std::string>> KeyCaps::segments(const std::vector<std::string>& tokens) {
    return segments(ParsedShortcut::displayString(tokens));
}

std::optional<std::vector<std::string>> KeyCaps::segments(const std::optional<std::string>& display) {
    if (!display || display->empty())
        return std::nullopt;
    std::vector<std::string> out;
    std::string_view rest = *display;
    // Each leading "Name+" is a cap of its own; what follows the last is the key's cap, so
    // "Ctrl++" is Ctrl and the plus key.
    for (bool found = true; found;) {
        found = false;
        // The size test needs at least one byte after the plus, so a bare "Ctrl+" stays one key
        // cap. After each match the scan starts again from the first name, so "Ctrl+Alt+K" gives
        // Ctrl, Alt and K.
        for (const auto& name : ParsedShortcut::modifierNames())
            if (rest.size() > name.size() + 1 && rest.substr(0, name.size()) == name &&
                rest[name.size()] == '+') {
                out.push_back(name);
                rest.remove_prefix(name.size() + 1);
                found = true;
                break;
            }
    }
    out.emplace_back(rest);
    return out;
}

std::string KeyCaps::spokenName(const std::string& cap) {
    static const std::map<std::string, std::string> names = {
        {"Ctrl", "Control"},       {"Esc", "Escape"},      {"\u2190", "Left Arrow"},
        {"\u2192", "Right Arrow"}, {"\u2191", "Up Arrow"}, {"\u2193", "Down Arrow"},
    };
    auto it = names.find(cap);
    // A cap with no entry is spoken as it is written.
    return it == names.end() ? cap : it->second;
}

std::vector<KeyCaps::Cap> KeyCaps::caps(const std::optional<std::vector<std::string>>& segments,
                                        bool isEnabled, bool accent) {
    if (!segments)
        return {{"invalid", Tint::warning}};
    // Disabled takes precedence over accent.
    const Tint tint = !isEnabled ? Tint::disabled : accent ? Tint::accent : Tint::neutral;
    std::vector<Cap> out;
    for (const auto& s : *segments)
        out.push_back({s, tint});
    return out;
}

std::string KeyCaps::accessibilityLabel(const std::optional<std::vector<std::string>>& segments) {
    if (!segments)
        return "invalid shortcut";
    std::string out;
    for (const auto& s : *segments) {
        if (!out.empty())
            out += ' ';
        out += spokenName(s);
    }
    return out;
}

KeyCaps::Metrics KeyCaps::metrics(double scale) {
    return {12 * scale, 18 * scale, 6 * scale, 2 * scale, 5 * scale, 2 * scale};
}

} // namespace ovrik
