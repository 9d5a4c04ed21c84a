/*
 * Checks ConfigCodec::encode on its own and paired with decode. The default configuration must
 * come out as one exact text: keys sorted at every level, two-space indentation, whole doubles
 * written with ".0", unset optionals left out and a closing newline. A configuration with every
 * field set must write no null and no escaped slash, keep non-ASCII text raw and keep the same key
 * order. Encoding is repeatable and reads back equal with no repairs. Out-of-range values pass
 * through encode and are clamped by decode, bad UTF-8 becomes U+FFFD, and non-finite doubles make
 * encode fail.
 */
#include "core/config/ConfigCodec.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ovrik;

namespace {

// Encodes c and returns the text. On failure the test is marked failed with encode's error message
// and "" is returned, so the callers' comparisons still run and fail on their own.
std::string encoded(const Config& c) {
    std::string error;
    auto bytes = ConfigCodec::encode(c, &error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or("");
}

// Every field away from its default, every optional present.
Config everythingSet() {
    // Built field by field so every member differs from Config{}; the round-trip test relies on
    // this to show that each present optional survives decode.
    Config c;
    Options& o = c.options;
    o.centerMouseCursor = false;
    o.launchApplication = false;
    o.hotReloadConfig = false;
    o.launchAtLogin = true;
    o.includeMinimizedWindows = false;
    o.reverseCycleWithShift = false;
    o.alwaysShowSwitcher = true;
    // A negative delay; the round-trip test shows that decode takes it back without a repair.
    o.hudDisplayDelayMs = -50;
    o.hudPlacement = HUDPlacement::menuBarScreen;
    // Positional initialization, so the values must follow Appearance's member order. The theme
    // code holds a '/' that the test below expects to be written unescaped.
    o.appearance = {
        0.75,  HUDTheme::dark, false, HUDTint::graphite, ThemePreset::custom, "ctd2_abc/def", 0.1, true,
        false, true,           2.5};
    o.actions = {"w", "m", "q"};
    o.checkForUpdates = false;
    o.analyticsEnabled = false;
    // The third value is the entry's enabled flag. The second entry's key has a non-ASCII letter
    // and a '/', and its bundle id has a '/', so raw writing is tested in both keys and values.
    c.applications["Terminal"] = {"org.gnome.Terminal", {"option", "t"}, true};
    c.applications["Éditeur/Text"] = {"org.example/editor", {"command", "shift", "e"}, false};
    // Out of order and with a repeated entry: spaces is a list, so it must be written and read
    // back as given, neither sorted nor deduplicated.
    c.spaces = {{2, {"control", "2"}, true}, {1, {"control", "1"}, false}, {2, {"control", "2"}, true}};
    // Positional again. The empty braces leave the palette's appearance at its defaults, so the
    // two lines below change only scale and cardBorderWidth.
    c.palette = {false,
                 {"command", "k"},
                 HUDPlacement::menuBarScreen,
                 {},
                 {"org.a", "org.b"},
                 PaletteSortOrder::mostUsed,
                 PaletteMatchScope::titleOnly,
                 25};
    c.palette.appearance.scale = 1.5;
    // cardBorderWidth is an optional that is unset by default, so 0.0 makes it present rather than
    // matching the default.
    c.palette.appearance.cardBorderWidth = 0.0;
    return c;
}

} // namespace

// Any change to key order, spacing, number format or which keys are written for default values
// breaks this comparison. Keys such as custom-theme-code are absent because their optionals are
// unset.
TEST(ConfigEncode, DefaultConfigurationIsWrittenCanonically) {
    const char* expected = R"({
  "applications": {},
  "options": {
    "actions": {},
    "always-show-switcher": false,
    "analytics-enabled": true,
    "appearance": {
      "accent": "system",
      "scale": 1.0,
      "theme": "system",
      "theme-preset": "follow-system",
      "transparency": 0.0,
      "truncate-titles": true
    },
    "center-mouse-cursor": true,
    "check-for-updates": true,
    "hot-reload-config": true,
    "hud-display-delay-ms": 200,
    "hud-placement": "mouse-screen",
    "include-minimized-windows": true,
    "launch-application": true,
    "launch-at-login": false,
    "reverse-cycle-with-shift": true
  },
  "palette": {
    "appearance": {
      "accent": "system",
      "scale": 1.0,
      "theme": "system",
      "theme-preset": "follow-system",
      "transparency": 0.0,
      "truncate-titles": true
    },
    "enabled": true,
    "excluded-bundle-ids": [],
    "match-scope": "title-and-app",
    "max-results": 0,
    "placement": "mouse-screen",
    "shortcut": [
      "control",
      "option",
      "space"
    ],
    "sort-order": "app-grouped"
  },
  "spaces": []
}
)";
    EXPECT_EQ(encoded(Config::defaultValue()), expected);
}

TEST(ConfigEncode, OptionalsPresentAreWrittenInSortedOrderAndNothingIsNull) {
    std::string text = encoded(everythingSet());
    // With every optional set, no key is written as null; as the default text shows, unset
    // optionals are left out instead.
    EXPECT_EQ(text.find("null"), std::string::npos);
    // A '/' inside a string is written as is, never as "\/".
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_NE(text.find(R"("bundle-id": "org.example/editor")"), std::string::npos);
    EXPECT_NE(text.find(R"("custom-theme-code": "ctd2_abc/def")"), std::string::npos);
    EXPECT_NE(text.find(R"("Éditeur/Text")"), std::string::npos);
    // The last key, "center-mouse-cursor", is the option that follows "appearance", so finding it
    // after "truncate-titles" shows that the appearance object closes before the next option.
    const char* appearanceOrder[] = {
        "\"accent\"",       "\"card-border-width\"", "\"card-translucent\"", "\"custom-theme-code\"",
        "\"scale\"",        "\"selection-filled\"",  "\"selection-glow\"",   "\"theme\"",
        "\"theme-preset\"", "\"transparency\"",      "\"truncate-titles\"",  "\"center-mouse-cursor\""};
    // The first "appearance" is the one under options, because no application entry has that key
    // and "applications" sorts before "options".
    size_t at = text.find("\"appearance\"");
    for (const char* key : appearanceOrder) {
        size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key;
        // Strictly after the previous key, so two keys in the wrong order fail even when both
        // exist.
        EXPECT_GT(next, at) << key;
        at = next;
    }
    // "Terminal" comes before "Éditeur/Text" because keys sort by byte value and the UTF-8 lead
    // byte of "É" is above every ASCII letter. The three keys between them are Terminal's own
    // members in sorted order.
    const char* entryOrder[] = {"\"Terminal\"", "\"bundle-id\"", "\"enabled\"", "\"shortcut\"",
                                "\"Éditeur/Text\""};
    at = 0;
    for (const char* key : entryOrder) {
        size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }
}

TEST(ConfigEncode, RoundTripsAndReencodesByteForByte) {
    Config configs[] = {Config{}, everythingSet()};
    for (const Config& c : configs) {
        std::string first = encoded(c);
        // Encoding the same value twice gives the same bytes.
        EXPECT_EQ(encoded(c), first);
        // What the program writes reads back whole: a save never makes the file look repaired.
        ConfigReadReport report;
        auto decoded = ConfigCodec::decode(first, &report);
        ASSERT_TRUE(decoded);
        // An empty repairs list shows that decode changed nothing while reading. Together with the
        // equality below, this covers every field of everythingSet.
        EXPECT_TRUE(report.repairs.empty());
        EXPECT_EQ(*decoded, c);
        EXPECT_EQ(encoded(*decoded), first);
    }
}

TEST(ConfigEncode, OutOfRangeValuesAreWrittenAsTheyAreAndClampedOnTheNextRead) {
    Config c;
    c.options.appearance.scale = 5;
    c.options.appearance.transparency = -0.5;
    c.palette.maxResults = 3;
    std::string text = encoded(c);
    // Whole doubles carry ".0", and nothing is clamped while writing.
    EXPECT_NE(text.find(R"("scale": 5.0)"), std::string::npos);
    EXPECT_NE(text.find(R"("max-results": 3)"), std::string::npos);
    // Decoding clamps: scale 5 comes back as 3.0 and transparency -0.5 as 0.0, while maxResults 3
    // is raised to 5. The default maxResults of 0 reads back unchanged, as the round-trip test
    // shows.
    auto back = ConfigCodec::decode(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->options.appearance.scale, 3.0);
    EXPECT_EQ(back->options.appearance.transparency, 0.0);
    EXPECT_EQ(back->palette.maxResults, 5);
}

TEST(ConfigEncode, TextThatIsNotUtf8IsRepairedInsteadOfFailing) {
    Config c;
    // Three kinds of bad bytes: a lone 0xFF, a UTF-8 lead byte 0xC3 with no continuation, and a
    // lone continuation byte 0x80.
    c.applications["Bad\xFF name"] = {"org.bad\xC3", {"option", "\xFF"}};
    c.options.actions.closeWindow = "\x80";
    std::string text = encoded(c);
    auto back = ConfigCodec::decode(text);
    ASSERT_TRUE(back);
    // Each bad byte became one U+FFFD, in map keys, bundle ids, shortcut parts and action keys
    // alike.
    ASSERT_EQ(back->applications.count("Bad\uFFFD name"), 1u);
    EXPECT_EQ(back->applications.at("Bad\uFFFD name").bundleId, "org.bad\uFFFD");
    EXPECT_EQ(back->applications.at("Bad\uFFFD name").shortcut,
              (std::vector<std::string>{"option", "\uFFFD"}));
    EXPECT_EQ(back->options.actions.closeWindow, "\uFFFD");
    // Re-encoding the decoded value gives the same text, so the replacement already happened in
    // encode: the written text holds U+FFFD, not the bad bytes.
    EXPECT_EQ(encoded(*back), text);
}

TEST(ConfigEncode, NonFiniteNumbersFailWithADescription) {
    // NaN, +infinity and -infinity go into three different appearance doubles, under both options
    // and palette, and each must fail on its own.
    std::vector<std::function<void(Config&)>> edits = {
        [](Config& c) { c.options.appearance.scale = std::nan(""); },
        [](Config& c) { c.palette.appearance.transparency = INFINITY; },
        [](Config& c) { c.options.appearance.cardBorderWidth = -INFINITY; },
    };
    for (auto& edit : edits) {
        Config c;
        edit(c);
        std::string error;
        // encode returns an empty result instead of writing a number that JSON cannot hold, and
        // fills the error.
        EXPECT_FALSE(ConfigCodec::encode(c, &error));
        EXPECT_NE(error.find("non-finite number"), std::string::npos) << error;
    }
}
