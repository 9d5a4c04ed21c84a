#include "core/shortcuts/ParsedShortcut.h"

#include "core/shortcuts/NamedKey.h"
#include "core/text/Characters.h"
#include "core/text/Text.h"

#include <functional>

namespace ovrik {

namespace {

namespace KF = platform::KeyFlags;

struct Modifier {
    uint64_t bit;
    const char* token;
    const char* name;
};
// The order in which tokens are written and names shown: the order Linux desktops write a chord
// in (Ctrl+Alt+Shift+Super+key). The command key is the Super key here.
constexpr Modifier modifierOrder[] = {
    {KF::control, "control", "Ctrl"},
    {KF::option, "option", "Alt"},
    {KF::shift, "shift", "Shift"},
    {KF::command, "command", "Super"},
};

std::optional<uint64_t> modifierBit(std::string_view lowered) {
    if (lowered == "control" || lowered == "ctrl")
        return KF::control;
    if (lowered == "option" || lowered == "opt" || lowered == "alt")
        return KF::option;
    if (lowered == "shift")
        return KF::shift;
    if (lowered == "command" || lowered == "cmd")
        return KF::command;
    return std::nullopt;
}

} // namespace

const std::vector<std::string>& ParsedShortcut::modifierNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& m : modifierOrder)
            out.emplace_back(m.name);
        return out;
    }();
    return names;
}

std::optional<ParsedShortcut> ParsedShortcut::parse(const std::vector<std::string>& tokens) {
    if (tokens.size() < 2)
        return std::nullopt;
    uint64_t bits = 0;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        auto bit = modifierBit(text::lowercased(tokens[i]));
        if (!bit)
            return std::nullopt;
        bits |= *bit;
    }
    std::string key = text::lowercased(tokens.back());
    if (auto named = NamedKey::character(key))
        key = *named;
    else if (text::graphemeCount(key) != 1)
        return std::nullopt;
    return ParsedShortcut{bits, std::move(key), bits};
}

std::vector<std::string> ParsedShortcut::tokens(uint64_t modifiers, std::string_view key) {
    std::vector<std::string> out;
    for (const auto& m : modifierOrder)
        if (modifiers & m.bit)
            out.emplace_back(m.token);
    out.push_back(text::lowercased(key));
    return out;
}

std::optional<std::string> ParsedShortcut::displayString(const std::vector<std::string>& tokens) {
    auto parsed = parse(tokens);
    if (!parsed)
        return std::nullopt;
    std::string out;
    for (const auto& m : modifierOrder)
        if (parsed->displayModifiers & m.bit) {
            out += m.name;
            out += '+';
        }
    if (auto glyph = NamedKey::glyph(parsed->key))
        out += *glyph;
    else
        out += text::uppercased(parsed->key);
    return out;
}

bool operator==(const ParsedShortcut& a, const ParsedShortcut& b) {
    return a.modifiers == b.modifiers && text::sameCharacter(a.key, b.key);
}

bool operator<(const ParsedShortcut& a, const ParsedShortcut& b) {
    if (a.modifiers != b.modifiers)
        return a.modifiers < b.modifiers;
    return text::compareCharacters(a.key, b.key) < 0;
}

} // namespace ovrik

size_t std::hash<ovrik::ParsedShortcut>::operator()(const ovrik::ParsedShortcut& s) const noexcept {
    size_t h = std::hash<uint64_t>{}(s.modifiers);
    size_t k = std::hash<std::string>{}(ovrik::text::canonicalForm(s.key));
    return h ^ (k + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}
