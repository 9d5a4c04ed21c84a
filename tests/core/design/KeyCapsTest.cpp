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

INSTANTIATE_TEST_SUITE_P(
    Strings, KeyCapSegments,
    testing::Values(SegmentCase{"⌃⌥Space", Segments({"⌃", "⌥", "Space"}), "Control Option Space"},
                    SegmentCase{"⌘⇧F12", Segments({"⌘", "⇧", "F12"}), "Command Shift F12"},
                    SegmentCase{"K", Segments({"K"}), "K"}, SegmentCase{"⌘", Segments({"⌘"}), "Command"},
                    SegmentCase{"⌃⌥⇧⌘", Segments({"⌃", "⌥", "⇧", "⌘"}), "Control Option Shift Command"},
                    SegmentCase{"A⌘", Segments({"A⌘"}), "A⌘"},
                    SegmentCase{"⌥,", Segments({"⌥", ","}), "Option ,"},
                    SegmentCase{"⌃⏎", Segments({"⌃", "⏎"}), "Control Return"},
                    SegmentCase{"", std::nullopt, "invalid shortcut"},
                    SegmentCase{std::nullopt, std::nullopt, "invalid shortcut"}));

TEST(KeyCaps, SpokenNamesOfEveryKeyGlyph) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"⌃", "Control"},  {"⌥", "Option"},         {"⇧", "Shift"},      {"⌘", "Command"},
        {"⏎", "Return"},   {"⌤", "Enter"},          {"⎋", "Escape"},     {"⇥", "Tab"},
        {"⌫", "Delete"},   {"⌦", "Forward Delete"}, {"←", "Left Arrow"}, {"→", "Right Arrow"},
        {"↑", "Up Arrow"}, {"↓", "Down Arrow"},     {"↖", "Home"},       {"↘", "End"},
        {"⇞", "Page Up"},  {"⇟", "Page Down"},      {"F7", "F7"},        {"Space", "Space"}};
    for (const auto& [glyph, name] : table)
        EXPECT_EQ(KeyCaps::spokenName(glyph), name) << glyph;
}

TEST(KeyCaps, FromTokens) {
    EXPECT_EQ(KeyCaps::segments(std::vector<std::string>{"option", "space"}), Segments({"⌥", "Space"}));
    EXPECT_EQ(KeyCaps::segments(std::vector<std::string>{"control", "shift", "k"}),
              Segments({"⌃", "⇧", "K"}));
    EXPECT_EQ(KeyCaps::segments(std::vector<std::string>{"shift"}), std::nullopt);
}

TEST(KeyCaps, TintsFollowEnabledThenAccent) {
    using T = KeyCaps::Tint;
    const Segments two({"⌥", "K"});
    struct Case {
        bool enabled, accent;
        T tint;
    };
    for (auto c : {Case{true, false, T::neutral}, Case{true, true, T::accent}, Case{false, true, T::disabled},
                   Case{false, false, T::disabled}}) {
        EXPECT_EQ(KeyCaps::caps(two, c.enabled, c.accent),
                  (std::vector<KeyCaps::Cap>{{"⌥", c.tint}, {"K", c.tint}}));
        EXPECT_EQ(KeyCaps::caps(std::nullopt, c.enabled, c.accent),
                  (std::vector<KeyCaps::Cap>{{"invalid", T::warning}}));
    }
}

TEST(KeyCaps, MetricsScale) {
    const auto one = KeyCaps::metrics(1), two = KeyCaps::metrics(2);
    EXPECT_EQ(one.minWidth + 2 * one.horizontalPadding, 30);
    EXPECT_EQ(two.cornerRadius, 10);
    EXPECT_EQ(two.fontSize, 24);
    EXPECT_EQ(two.spacing, 4);
}

} // namespace
} // namespace ovrik
