/*
 * Checks how KeyCaps splits a shortcut string or a token list into caps, names them aloud for
 * accessibility, tints them and sizes them. segments produces an optional list that both
 * accessibilityLabel and caps take. An empty or missing shortcut therefore travels as nullopt and
 * turns into "invalid shortcut" or a single warning cap.
 */
#include "core/design/KeyCaps.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

using Segments = std::optional<std::vector<std::string>>;

struct SegmentCase {
    std::optional<std::string> display;
    Segments segments;
    std::string label;
};

class KeyCapSegments : public testing::TestWithParam<SegmentCase> {};

TEST_P(KeyCapSegments, SplitsLeadingModifiersAndSpeaksThem) {
    const auto& c = GetParam();
    const auto s = KeyCaps::segments(c.display);
    EXPECT_EQ(s, c.segments);
    EXPECT_EQ(KeyCaps::accessibilityLabel(s), c.label);
}

// The label joins each segment's spoken name with single spaces. So "Ctrl" reads "Control" and
// "Esc" reads "Escape", while other caps read as written.
INSTANTIATE_TEST_SUITE_P(
    Strings, KeyCapSegments,
    testing::Values(SegmentCase{"Ctrl+Alt+Space", Segments({"Ctrl", "Alt", "Space"}), "Control Alt Space"},
                    SegmentCase{"Shift+Super+F12", Segments({"Shift", "Super", "F12"}), "Shift Super F12"},
                    SegmentCase{"K", Segments({"K"}), "K"},
                    SegmentCase{"Super", Segments({"Super"}), "Super"},
                    SegmentCase{"Ctrl+Alt+Shift+Super+Esc",
                                Segments({"Ctrl", "Alt", "Shift", "Super", "Esc"}),
                                "Control Alt Shift Super Escape"},
                    // The plus key and a key named like a modifier stay the key's cap.
                    SegmentCase{"Ctrl++", Segments({"Ctrl", "+"}), "Control +"},
                    SegmentCase{"Alt+Ctrl+", Segments({"Alt", "Ctrl+"}), "Alt Ctrl+"},
                    SegmentCase{"A+Super", Segments({"A+Super"}), "A+Super"},
                    SegmentCase{"Alt+,", Segments({"Alt", ","}), "Alt ,"},
                    SegmentCase{"Ctrl+Enter", Segments({"Ctrl", "Enter"}), "Control Enter"},
                    SegmentCase{"", std::nullopt, "invalid shortcut"},
                    SegmentCase{std::nullopt, std::nullopt, "invalid shortcut"}));

TEST(KeyCaps, SpokenNamesSpellOutAbbreviationsAndArrows) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"Ctrl", "Control"},    {"Alt", "Alt"},       {"Shift", "Shift"}, {"Super", "Super"},
        {"Enter", "Enter"},     {"Esc", "Escape"},    {"Tab", "Tab"},     {"Backspace", "Backspace"},
        {"←", "Left Arrow"},    {"→", "Right Arrow"}, {"↑", "Up Arrow"},  {"↓", "Down Arrow"},
        {"Page Up", "Page Up"}, {"F7", "F7"},         {"Space", "Space"}};
    // Abbreviations and arrow glyphs are spelled out. Other names, including "Page Up" and
    // function keys, come back unchanged.
    for (const auto& [cap, name] : table)
        EXPECT_EQ(KeyCaps::spokenName(cap), name) << cap;
}

TEST(KeyCaps, FromTokens) {
    // Tokens map onto the same cap names: option gives Alt, and control alone gives Ctrl. The
    // second list therefore comes back reordered, with command as Super, matching the Ctrl, Alt,
    // Shift, Super order of the string cases.
    EXPECT_EQ(KeyCaps::segments(std::vector<std::string>{"option", "space"}), Segments({"Alt", "Space"}));
    EXPECT_EQ(KeyCaps::segments(std::vector<std::string>{"command", "shift", "control", "k"}),
              Segments({"Ctrl", "Shift", "Super", "K"}));
    EXPECT_EQ(KeyCaps::segments(std::vector<std::string>{"control", "escape"}), Segments({"Ctrl", "Esc"}));
    // A list holding only modifiers has no key and gives nullopt.
    EXPECT_EQ(KeyCaps::segments(std::vector<std::string>{"shift"}), std::nullopt);
}

TEST(KeyCaps, TintsFollowEnabledThenAccent) {
    using T = KeyCaps::Tint;
    const Segments two({"Alt", "K"});
    struct Case {
        bool enabled, accent;
        T tint;
    };
    // Disabled wins over accent. A missing shortcut gives one "invalid" warning cap whatever the
    // flags.
    for (auto c : {Case{true, false, T::neutral}, Case{true, true, T::accent}, Case{false, true, T::disabled},
                   Case{false, false, T::disabled}}) {
        EXPECT_EQ(KeyCaps::caps(two, c.enabled, c.accent),
                  (std::vector<KeyCaps::Cap>{{"Alt", c.tint}, {"K", c.tint}}));
        EXPECT_EQ(KeyCaps::caps(std::nullopt, c.enabled, c.accent),
                  (std::vector<KeyCaps::Cap>{{"invalid", T::warning}}));
    }
}

TEST(KeyCaps, MetricsScale) {
    const auto one = KeyCaps::metrics(1), two = KeyCaps::metrics(2);
    // At scale 1 the narrowest cap, minimum width plus padding on both sides, is 30 wide.
    EXPECT_EQ(one.minWidth + 2 * one.horizontalPadding, 30);
    EXPECT_EQ(two.cornerRadius, 10);
    EXPECT_EQ(two.fontSize, 24);
    EXPECT_EQ(two.spacing, 4);
}

} // namespace
} // namespace ovrik
