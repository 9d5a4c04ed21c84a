/*
 * Reads a chord written as words, modifiers first and the key last, into modifier bits and a key
 * character, and writes chords back as words, display text and error messages. parse is the one
 * check; problem reruns it and on failure walks the same rules in order to name the first one
 * broken. tokens and displayString write modifiers in modifierOrder, and equality, ordering and
 * hashing compare keys as characters rather than raw strings.
 */
#include "core/shortcuts/ParsedShortcut.h"

#include "core/shortcuts/NamedKey.h"
#include "core/text/Characters.h"
#include "core/text/Text.h"

#include <functional>

namespace ovrik {

namespace {

namespace KF = platform::KeyFlags;

// One modifier: its flag bit, the word tokens() writes for it and the name displayString shows.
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

// Expects an already lower-cased word; other case forms are not recognised.
std::optional<uint64_t> modifierBit(std::string_view lowered) {
    if (lowered == "control" || lowered == "ctrl")
        return KF::control;
    if (lowered == "option" || lowered == "opt" || lowered == "alt")
        return KF::option;
    if (lowered == "shift")
        return KF::shift;
    // The views call this key Super, so a file may well say so.
    if (lowered == "command" || lowered == "cmd" || lowered == "super")
        return KF::command;
    return std::nullopt;
}

std::string quoted(std::string_view word) {
    return "\"" + std::string(word) + "\"";
}

// The modifier words a file may use, each written word first with its other spellings.
const std::string& modifierWords() {
    static const std::string words =
        "\"control\" (\"ctrl\"), \"option\" (\"opt\", \"alt\"), \"shift\" and \"command\" (\"cmd\", "
        "\"super\")";
    return words;
}

// The key words, from the named keys themselves, the function keys as one range.
const std::string& keyWords() {
    // Words follow the table's sorted token order. Tokens that are "f" plus digits only are
    // counted rather than listed, so "f12" folds into the closing "f1" to "f20" while
    // "forwarddelete" is listed.
    static const std::string words = [] {
        std::string out;
        int functionKeys = 0;
        for (const auto& [token, entry] : NamedKey::table()) {
            if (token.size() > 1 && token[0] == 'f' &&
                token.find_first_not_of("0123456789", 1) == std::string::npos) {
                ++functionKeys;
                continue;
            }
            out += quoted(token) + ", ";
        }
        return out + quoted("f1") + " to " + quoted("f" + std::to_string(functionKeys));
    }();
    return words;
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
    // Every word but the last must be a modifier; a repeated modifier is harmless because the bits
    // are ORed.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        auto bit = modifierBit(text::lowercased(tokens[i]));
        if (!bit)
            return std::nullopt;
        bits |= *bit;
    }
    std::string key = text::lowercased(tokens.back());
    // A named key is stored as its character, so "space" and "spacebar" both become " "; any other
    // key must be one grapheme after lower-casing.
    if (auto named = NamedKey::character(key))
        key = *named;
    else if (text::graphemeCount(key) != 1)
        return std::nullopt;
    // Both bit fields get the same value.
    return ParsedShortcut{bits, std::move(key), bits};
}

// Each check below mirrors a rule of parse, ordered to name the first one broken: ["cmd"] ends
// with a modifier, ["x"] has no modifier and ["cmd", "xy"] has a bad key.
std::optional<std::string> ParsedShortcut::problem(const std::vector<std::string>& tokens) {
    if (parse(tokens))
        return std::nullopt;
    const std::string modifiers = "the modifiers are " + modifierWords();
    if (tokens.empty())
        return "it is empty: a chord is one or more modifiers, then a key; " + modifiers;
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (!modifierBit(text::lowercased(tokens[i])))
            return quoted(tokens[i]) + " is not a modifier; " + modifiers;
    const std::string& last = tokens.back();
    if (modifierBit(text::lowercased(last)))
        return "it ends with the modifier " + quoted(last) + ": a key comes last";
    if (tokens.size() < 2)
        return "it has no modifier before " + quoted(last) + "; " + modifiers;
    return quoted(last) + " is not a key; a key is one character, or " + keyWords();
}

std::string ParsedShortcut::literal(const std::vector<std::string>& tokens) {
    std::string out = "[";
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i)
            out += ", ";
        out += quoted(tokens[i]);
    }
    return out + "]";
}

std::vector<std::string> ParsedShortcut::tokens(uint64_t modifiers, std::string_view key) {
    std::vector<std::string> out;
    for (const auto& m : modifierOrder)
        if (modifiers & m.bit)
            out.emplace_back(m.token);
    // The key is lower-cased; bits outside the four modifiers are not written.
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
    // Named keys show their glyph and others are upper-cased: ["ctrl", "space"] gives
    // "Ctrl+Space", and ["cmd", "shift", "a"] gives "Shift+Super+A".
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

// Mixes the modifier hash with a hash of the key's canonical form rather than its raw bytes, in
// step with == comparing keys through sameCharacter.
size_t std::hash<ovrik::ParsedShortcut>::operator()(const ovrik::ParsedShortcut& s) const noexcept {
    size_t h = std::hash<uint64_t>{}(s.modifiers);
    size_t k = std::hash<std::string>{}(ovrik::text::canonicalForm(s.key));
    return h ^ (k + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}
