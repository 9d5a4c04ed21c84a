/*
 * Checks how ParsedShortcut turns a token list, modifier words then one key, into modifier flags
 * and a canonical key. It also checks how chords compare, hash and order, how they render as
 * display strings and problem messages, how tokens are rebuilt from flags, and how matching
 * ignores flag bits outside the chord. The NamedKey lookups between key codes, tokens, key
 * characters and glyph names are checked at the end.
 */
#include "core/shortcuts/ParsedShortcut.h"
#include "core/shortcuts/NamedKey.h"
#include "core/text/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace ovrik;
using Tokens = std::vector<std::string>;

namespace {
// Modifier flag bits; chords combine them with |, so command | shift is 0x120000.
constexpr uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000;
const std::string eAcute = "\u00E9";            // precomposed
const std::string eAcuteDecomposed = "e\u0301"; // e + combining acute
} // namespace

TEST(ParsedShortcut, ParsesTokenLists) {
    struct Case {
        Tokens tokens;
        std::optional<std::pair<uint64_t, std::string>> expected; // modifiers, key
    };
    // Tokens are case-insensitive and have synonyms (opt, alt, Spacebar, super), and a repeated
    // modifier counts once. The key is lower-cased, and named keys become single characters such
    // as U+F702 for left. A precomposed capital É becomes precomposed é, while a decomposed e plus
    // accent is kept as typed. The key must be one grapheme cluster, so the two-code-point emoji
    // passes. The key ab, an empty key, a modifier in last place or an unknown modifier such as fn
    // or hyper yields nullopt.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"space"}, std::nullopt},
        {{"option", "space"}, {{option, " "}}},
        {{"OPTION", "SPACE"}, {{option, " "}}},
        {{"Alt", "Spacebar"}, {{option, " "}}},
        {{"opt", " "}, {{option, " "}}},
        {{"cmd", "shift", "k"}, {{command | shift, "k"}}},
        {{"shift", "command", "K"}, {{command | shift, "k"}}},
        {{"command", "command", "a"}, {{command, "a"}}},
        {{"Ctrl", "left"}, {{control, "\uF702"}}},
        {{"command", "f20"}, {{command, "\uF717"}}},
        {{"command", "escape"}, {{command, "\x1B"}}},
        {{"control", "\u00C9"}, {{control, eAcute}}},
        {{"control", eAcuteDecomposed}, {{control, eAcuteDecomposed}}},
        {{"control", "\U0001F44D\U0001F3FD"}, {{control, "\U0001F44D\U0001F3FD"}}}, // one cluster
        {{"fn", "a"}, std::nullopt},
        {{"command", "hyper", "a"}, std::nullopt},
        // The key the views call Super, as a file may name it.
        {{"super", "t"}, {{command, "t"}}},
        {{"Super", "command", "a"}, {{command, "a"}}},
        {{"control", "SUPER", "1"}, {{control | command, "1"}}},
        {{"command", "ab"}, std::nullopt},
        {{"command", ""}, std::nullopt},
        {{"command", "shift"}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = ParsedShortcut::parse(c.tokens);
        std::string label = ::testing::PrintToString(c.tokens);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << label;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->modifiers, c.expected->first) << label;
        // Parsing sets the display bits equal to the chord bits; they differ only when changed by
        // hand, as below.
        EXPECT_EQ(parsed->displayModifiers, c.expected->first) << label;
        EXPECT_EQ(parsed->key, c.expected->second) << label;
    }
}

TEST(ParsedShortcut, EqualityAndHashFollowModifiersAndCanonicalKey) {
    // Each group spells one chord several ways; all must compare equal, hash alike and be
    // equivalent under <, so sorted and hashed containers treat them as one key.
    const std::vector<std::vector<Tokens>> sameChord = {
        {{"option", "space"}, {"OPTION", "SPACE"}, {"option", "spacebar"}, {"opt", " "}},
        {{"cmd", "shift", "k"}, {"shift", "command", "K"}},
        {{"control", eAcute}, {"control", eAcuteDecomposed}, {"ctrl", "\u00C9"}},
        {{"command", "t"}, {"super", "t"}, {"Cmd", "T"}},
    };
    std::hash<ParsedShortcut> hash;
    for (const auto& group : sameChord) {
        auto first = *ParsedShortcut::parse(group.front());
        for (const auto& tokens : group) {
            auto other = *ParsedShortcut::parse(tokens);
            EXPECT_EQ(other, first) << ::testing::PrintToString(tokens);
            EXPECT_EQ(hash(other), hash(first)) << ::testing::PrintToString(tokens);
            EXPECT_FALSE(other < first || first < other) << ::testing::PrintToString(tokens);
        }
    }
    // An added modifier, an accent on the key or a different modifier each make a different chord;
    // the accent is not folded away.
    const std::pair<Tokens, Tokens> different[] = {
        {{"option", "space"}, {"shift", "option", "space"}},
        {{"control", "e"}, {"control", eAcute}},
        {{"control", "1"}, {"command", "1"}},
    };
    for (const auto& [a, b] : different)
        EXPECT_NE(*ParsedShortcut::parse(a), *ParsedShortcut::parse(b)) << ::testing::PrintToString(a);

    // The display bits take no part, and canonically equal keys share one map entry.
    auto a = *ParsedShortcut::parse({"control", eAcute});
    auto b = *ParsedShortcut::parse({"control", eAcuteDecomposed});
    // b now differs from a in both key encoding and display bits, so equality here shows neither
    // takes part.
    b.displayModifiers = 0;
    EXPECT_EQ(a, b);
    std::map<ParsedShortcut, int> map{{a, 1}};
    // map[b] finds a's entry instead of inserting, so the value is overwritten and the size stays
    // 1.
    map[b] = 2;
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(a), 2);
}

TEST(ParsedShortcut, DisplayString) {
    // Modifiers print in the fixed order Ctrl, Alt, Shift, Super whatever the token order. Letters
    // are upper-cased, and named keys print by name (return as Enter, delete as Backspace,
    // forwarddelete as Delete). A + key simply follows the separator, and lists that do not parse
    // give nullopt.
    const std::pair<Tokens, std::optional<std::string>> cases[] = {
        {{"option", "space"}, "Alt+Space"},
        {{"cmd", "shift", "k"}, "Shift+Super+K"},
        {{"control", "command", "1"}, "Ctrl+Super+1"},
        {{"ctrl", "left"}, "Ctrl+\u2190"},
        {{"command", "f5"}, "Super+F5"},
        {{"command", "escape"}, "Super+Esc"},
        {{"command", "q"}, "Super+Q"},
        {{"command", ","}, "Super+,"},
        {{"shift", "tab"}, "Shift+Tab"},
        {{"command", "shift", "option", "control", "f5"}, "Ctrl+Alt+Shift+Super+F5"},
        {{"command", eAcute}, "Super+\u00C9"},
        {{"control", "+"}, "Ctrl++"},
        {{"option", "return"}, "Alt+Enter"},
        {{"control", "delete"}, "Ctrl+Backspace"},
        {{"control", "forwarddelete"}, "Ctrl+Delete"},
        {{"control", "pagedown"}, "Ctrl+Page Down"},
        {{"control", "+"}, "Ctrl++"},
        {{"option", "return"}, "Alt+Enter"},
        {{"control", "delete"}, "Ctrl+Backspace"},
        {{"control", "forwarddelete"}, "Ctrl+Delete"},
        {{"control", "pagedown"}, "Ctrl+Page Down"},
        {{"command", "ab"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [tokens, expected] : cases)
        EXPECT_EQ(ParsedShortcut::displayString(tokens), expected) << ::testing::PrintToString(tokens);
}

// What is wrong with a list names the word at fault and the words that would do in its place.
TEST(ParsedShortcut, AProblemNamesTheWordAtFaultAndTheAcceptedOnes) {
    // Expected tails of the messages: the accepted modifier words with their synonyms, and the
    // named keys in alphabetical order followed by the function-key range.
    const std::string modifiers = "the modifiers are \"control\" (\"ctrl\"), \"option\" (\"opt\", \"alt\"), "
                                  "\"shift\" and \"command\" (\"cmd\", \"super\")";
    const std::string keys = "a key is one character, or \"delete\", \"down\", \"end\", \"enter\", "
                             "\"escape\", \"forwarddelete\", \"home\", \"left\", \"pagedown\", \"pageup\", "
                             "\"return\", \"right\", \"space\", \"tab\", \"up\", \"f1\" to \"f20\"";
    const std::pair<Tokens, std::optional<std::string>> cases[] = {
        {{"optoin", "t"}, "\"optoin\" is not a modifier; " + modifiers},
        {{"control", "Hyper", "t"}, "\"Hyper\" is not a modifier; " + modifiers},
        {{"control", "ab"}, "\"ab\" is not a key; " + keys},
        {{"control", ""}, "\"\" is not a key; " + keys},
        {{"command", "Shift"}, "it ends with the modifier \"Shift\": a key comes last"},
        {{"super"}, "it ends with the modifier \"super\": a key comes last"},
        {{"t"}, "it has no modifier before \"t\"; " + modifiers},
        {{}, "it is empty: a chord is one or more modifiers, then a key; " + modifiers},
        {{"super", "t"}, std::nullopt},
        {{"Alt", "F20"}, std::nullopt},
    };
    for (const auto& [tokens, expected] : cases) {
        EXPECT_EQ(ParsedShortcut::problem(tokens), expected) << ::testing::PrintToString(tokens);
        // parse succeeds exactly when problem has nothing to say, so the two must stay in step.
        EXPECT_EQ(ParsedShortcut::parse(tokens).has_value(), !expected) << ::testing::PrintToString(tokens);
    }
}

TEST(ParsedShortcut, TokensFromModifiersAndKey) {
    struct Case {
        uint64_t modifiers;
        std::string key;
        Tokens expected;
    };
    // tokens writes lower-case words in the order control, option, shift, command, then the
    // lower-cased key. With no bits set it is the key alone, which parse rejects because a chord
    // needs a modifier.
    const Case cases[] = {
        {command | shift, "K", {"shift", "command", "k"}},
        {command | shift | option | control, "f5", {"control", "option", "shift", "command", "f5"}},
        {option, "space", {"option", "space"}},
        {0, "a", {"a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsedShortcut::tokens(c.modifiers, c.key), c.expected) << c.key;
    EXPECT_EQ(ParsedShortcut::displayString(ParsedShortcut::tokens(command | shift | option | control, "f5")),
              "Ctrl+Alt+Shift+Super+F5");
    EXPECT_FALSE(ParsedShortcut::parse(ParsedShortcut::tokens(0, "a")));
}

TEST(ParsedShortcut, MatchesOnlyTheChordModifiers) {
    auto chord = *ParsedShortcut::parse({"command", "shift", "k"});
    // Only the four chord modifiers count: caps lock, numeric pad, function and device bits are
    // ignored, while an extra option or a missing shift fails the match.
    const std::pair<uint64_t, bool> cases[] = {
        {command | shift, true},
        {command | shift | 0x10000 /* caps lock */, true},
        {command | shift | 0x200000 | 0x800000 | 0x108 /* numeric pad, function, device bits */, true},
        {command | shift | option, false},
        {command, false},
    };
    for (const auto& [flags, expected] : cases)
        EXPECT_EQ(chord.matches(flags), expected) << std::hex << flags;
}

TEST(NamedKey, Lookups) {
    // The counts pin both tables' sizes, so adding or dropping a named key shows up here first.
    EXPECT_EQ(NamedKey::table().size(), 35u);
    EXPECT_EQ(NamedKey::tokenByKeyCode().size(), 34u);

    // Codes with no named key, here 53 and 0, give nullopt.
    const std::pair<int64_t, std::optional<std::string>> byCode[] = {
        {49, "space"},          {122, "f1"}, {90, "f20"},        {36, "return"},    {76, "enter"},
        {117, "forwarddelete"}, {126, "up"}, {53, std::nullopt}, {0, std::nullopt},
    };
    for (const auto& [code, token] : byCode)
        EXPECT_EQ(NamedKey::token(code), token) << code;

    EXPECT_EQ(NamedKey::character("spacebar"), " ");
    EXPECT_EQ(NamedKey::character("space"), " ");
    EXPECT_EQ(NamedKey::character("Space"), std::nullopt); // callers lower-case first
    EXPECT_EQ(NamedKey::character("pagedown"), "\uF72D");
    EXPECT_EQ(NamedKey::glyph(" "), "Space");
    EXPECT_EQ(NamedKey::glyph("\r"), "Enter");
    EXPECT_EQ(NamedKey::glyph("a"), std::nullopt);

    for (int n = 1; n <= 20; ++n) {
        std::string token = "f" + std::to_string(n);
        // Function key n maps to code point 0xF703 + n, so f1 is U+F704 and f20 is U+F717,
        // matching the command f20 parse case.
        const char32_t character = static_cast<char32_t>(0xF703 + n);
        EXPECT_EQ(NamedKey::character(token), text::fromUtf32(std::u32string(1, character)));
        EXPECT_EQ(NamedKey::glyph(*NamedKey::character(token)), "F" + std::to_string(n));
    }
    // Every key code leads to a token whose character the glyph lookup finds again.
    for (const auto& [code, token] : NamedKey::tokenByKeyCode())
        EXPECT_TRUE(NamedKey::glyph(*NamedKey::character(token))) << token;
}
