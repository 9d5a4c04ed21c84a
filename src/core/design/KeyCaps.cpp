#include "core/design/KeyCaps.h"

#include "core/shortcuts/ParsedShortcut.h"
#include "core/text/Text.h"

#include <array>
#include <map>

namespace ovrik {

namespace {

bool isModifierGlyph(const std::string& g) {
    static const std::array<std::string, 4> glyphs{"\u2303", "\u2325", "\u21E7", "\u2318"};
    for (const auto& m : glyphs)
        if (g == m)
            return true;
    return false;
}

} // namespace

std::optional<std::vector<std::string>> KeyCaps::segments(const std::vector<std::string>& tokens) {
    return segments(ParsedShortcut::displayString(tokens));
}

std::optional<std::vector<std::string>> KeyCaps::segments(const std::optional<std::string>& display) {
    if (!display || display->empty())
        return std::nullopt;
    std::vector<std::string> out;
    std::string pending;
    for (const auto& g : text::graphemes(*display)) {
        if (pending.empty() && isModifierGlyph(g))
            out.push_back(g);
        else
            pending += g;
    }
    if (!pending.empty())
        out.push_back(pending);
    return out;
}

std::string KeyCaps::spokenName(const std::string& glyph) {
    static const std::map<std::string, std::string> names = {
        {"\u2303", "Control"},    {"\u2325", "Option"},
        {"\u21E7", "Shift"},      {"\u2318", "Command"},
        {"\u23CE", "Return"},     {"\u2324", "Enter"},
        {"\u238B", "Escape"},     {"\u21E5", "Tab"},
        {"\u232B", "Delete"},     {"\u2326", "Forward Delete"},
        {"\u2190", "Left Arrow"}, {"\u2192", "Right Arrow"},
        {"\u2191", "Up Arrow"},   {"\u2193", "Down Arrow"},
        {"\u2196", "Home"},       {"\u2198", "End"},
        {"\u21DE", "Page Up"},    {"\u21DF", "Page Down"},
    };
    auto it = names.find(glyph);
    return it == names.end() ? glyph : it->second;
}

std::vector<KeyCaps::Cap> KeyCaps::caps(const std::optional<std::vector<std::string>>& segments,
                                        bool isEnabled, bool accent) {
    if (!segments)
        return {{"invalid", Tint::warning}};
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
