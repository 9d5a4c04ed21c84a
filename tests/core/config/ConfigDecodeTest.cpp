/*
 * Tests ConfigCodec::decode, which turns JSON text into a Config and repairs faulty values instead
 * of failing. Most cases compare the result with a default Config to which an expected edit has
 * been applied, through expectDecodes or the delay and maxResults helpers. The cases pin which
 * faults reset one key, which reset a whole section and which drop a single entry, and that
 * decoding fails only for text that is not a JSON object. A ConfigReadReport passed in collects
 * the syntax error with its line and column, each repair with its describe() text, and whether a
 * known section was present.
 */
#include "core/config/ConfigCodec.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ovrik;

namespace {

// One case: the text to decode and an edit to a default Config giving the expected result; an
// empty edit means the defaults are expected.
struct Case {
    const char* json;
    std::function<void(Config&)> expected; // applied to the default configuration
};

// The test stops at the first case that fails to decode, printing its text and error. Otherwise it
// compares whole Configs, so a change to any field the edit does not name also fails.
void expectDecodes(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        std::string error;
        auto decoded = ConfigCodec::decode(c.json, &error);
        ASSERT_TRUE(decoded) << c.json << ": " << error;
        Config expected;
        if (c.expected)
            c.expected(expected);
        EXPECT_EQ(*decoded, expected) << c.json;
    }
}

// Rejected delay values fall back to the default, which the table below expects to be 200.
Config delay(int64_t v) {
    Config c;
    c.options.hudDisplayDelayMs = v;
    return c;
}
// Returns an edit rather than a Config so it can serve as Case::expected.
auto maxResults(int64_t v) {
    return [v](Config& c) { c.palette.maxResults = v; };
}

} // namespace

TEST(ConfigDecode, EmptyAndUnknownContentGivesTheDefaults) {
    // A byte-order mark before the object is accepted, and unknown keys or known sections that are
    // null or of the wrong type all leave the defaults.
    expectDecodes({
        {"{}", {}},
        {R"({"colour": "red", "options": {"unknown": 1, "appearance": {"glow": true}}, "palette": {"x": []}})",
         {}},
        {"\xEF\xBB\xBF{}", {}},
        {R"({"options": null, "applications": null, "spaces": null, "palette": null})", {}},
        {R"({"options": 3, "palette": [], "applications": [1], "spaces": {"a": 1}})", {}},
        {R"({"options": {"appearance": "big", "actions": []}})", {}},
    });
}

TEST(ConfigDecode, IntegerKeysAcceptOnlyIntegralValuesInRange) {
    // 12.0 and 1.2e1 have no fraction and become 12, while 12.5, texts, booleans, null and
    // anything outside int64 fall back to 200. 9223372036854775807 must survive exactly, which a
    // round trip through a double would not allow. 1e-400 underflows to 0 and is accepted.
    const std::pair<std::string, int64_t> table[] = {
        {"0", 0},
        {"-50", -50},
        {"\"300\"", 200},
        {"12.5", 200},
        {"12.0", 12},
        {"1.2e1", 12},
        {"true", 200},
        {"null", 200},
        {"1e400", 200},
        {"-1e400", 200},
        {"18446744073709551616", 200},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", 200},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", 200},
        {"1e-400", 0},
    };
    for (const auto& [v, expected] : table) {
        auto decoded = ConfigCodec::decode(R"({"options": {"hud-display-delay-ms": )" + v + "}}");
        ASSERT_TRUE(decoded) << v;
        EXPECT_EQ(*decoded, delay(expected)) << v;
    }
}

TEST(ConfigDecode, AppearanceNumbersAreClampedAndTextsMustNameACase) {
    // Lifts an edit of an Appearance into an edit of the whole Config at options.appearance.
    auto appearance = [](std::function<void(Appearance&)> f) {
        return [f](Config& c) { f(c.options.appearance); };
    };
    // Scale clamps into 0.5 to 3 and border width into 0 to 3, but 1e400 cannot be held and keeps
    // the default. Transparency -1 clamps to 0.0, which equals the default, while 0.9 clamps to
    // 0.7. Enum texts must match a case exactly, so Dark and tokyo night are rejected.
    expectDecodes({
        {R"({"options": {"appearance": {"scale": 10}}})", appearance([](Appearance& a) { a.scale = 3.0; })},
        {R"({"options": {"appearance": {"scale": 0.1}}})", appearance([](Appearance& a) { a.scale = 0.5; })},
        {R"({"options": {"appearance": {"scale": "big"}}})", {}},
        {R"({"options": {"appearance": {"scale": 1e400}}})", {}},
        {R"({"options": {"appearance": {"scale": 100000000000000000000000000000}}})",
         appearance([](Appearance& a) { a.scale = 3.0; })},
        {R"({"options": {"appearance": {"scale": 1.25}}})",
         appearance([](Appearance& a) { a.scale = 1.25; })},
        {R"({"options": {"appearance": {"transparency": -1}}})", {}},
        {R"({"options": {"appearance": {"transparency": 0.9}}})",
         appearance([](Appearance& a) { a.transparency = 0.7; })},
        {R"({"options": {"appearance": {"transparency": 0.35}}})",
         appearance([](Appearance& a) { a.transparency = 0.35; })},
        {R"({"options": {"appearance": {"card-border-width": 7}}})",
         appearance([](Appearance& a) { a.cardBorderWidth = 3.0; })},
        {R"({"options": {"appearance": {"card-border-width": -2}}})",
         appearance([](Appearance& a) { a.cardBorderWidth = 0.0; })},
        {R"({"options": {"appearance": {"card-border-width": null}}})", {}},
        {R"({"options": {"appearance": {"card-border-width": "2"}}})", {}},
        {R"({"options": {"appearance": {"theme": "Dark"}}})", {}},
        {R"({"options": {"appearance": {"theme": "dark"}}})",
         appearance([](Appearance& a) { a.theme = HUDTheme::dark; })},
        {R"({"options": {"appearance": {"theme-preset": "tokyo night"}}})", {}},
        {R"({"options": {"appearance": {"theme-preset": "tokyo-night", "accent": "pink"}}})",
         appearance([](Appearance& a) {
             a.themePreset = ThemePreset::tokyoNight;
             a.accent = HUDTint::pink;
         })},
        {R"({"options": {"appearance": {"custom-theme-code": "", "selection-filled": false, "selection-glow": 1,
             "card-translucent": true, "truncate-titles": "no"}}})",
         appearance([](Appearance& a) {
             // The wrongly typed selection-glow and truncate-titles drop only themselves; the
             // other keys in the same object still apply.
             a.customThemeCode = "";
             a.selectionFilled = false;
             a.cardTranslucent = true;
         })},
        {R"({"palette": {"appearance": {"scale": 2, "accent": "graphite"}}})",
         [](Config& c) {
             // The palette has its own appearance, read with the same rules as the options one.
             c.palette.appearance.scale = 2.0;
             c.palette.appearance.accent = HUDTint::graphite;
         }},
    });
}

TEST(ConfigDecode, OptionsKeysFallBackOneByOne) {
    // Each options key stands alone: center-mouse-cursor "yes", always-show-switcher 1 and the
    // unknown placement "mouse" keep their defaults without touching their neighbours.
    expectDecodes({
        {R"({"options": {"hud-display-delay-ms": 0}})", [](Config& c) { c.options.hudDisplayDelayMs = 0; }},
        {R"({"options": {"launch-at-login": true, "center-mouse-cursor": "yes", "hud-placement": "menu-bar-screen",
             "always-show-switcher": 1, "analytics-enabled": false}})",
         [](Config& c) {
             c.options.launchAtLogin = true;
             c.options.hudPlacement = HUDPlacement::menuBarScreen;
             c.options.analyticsEnabled = false;
         }},
        {R"({"options": {"hud-placement": "mouse", "hot-reload-config": false, "delay": 5}})",
         [](Config& c) { c.options.hotReloadConfig = false; }},
    });
}

TEST(ConfigDecode, StrictPlacesFallBackAsAWhole) {
    expectDecodes({
        // Window actions: one member of another type loses all three.
        {R"({"options": {"actions": {"close-window": "w", "quit-app": 3}}})", {}},
        {R"({"options": {"actions": {"close-window": "w", "quit-app": null}}})",
         [](Config& c) { c.options.actions.closeWindow = "w"; }},
        {R"({"options": {"actions": {"close-window": "w", "minimize-window": "m", "quit-app": "q"}}})",
         [](Config& c) {
             // The three texts fill closeWindow, minimizeWindow and quitApp in that order,
             // matching the keys in the text.
             c.options.actions = {"w", "m", "q"};
         }},
        // Palette: a strict key loses the section, the lenient ones only themselves.
        {R"({"palette": {"enabled": 1, "sort-order": "alphabetical"}})", {}},
        {R"({"palette": {"shortcut": ["cmd", 5], "max-results": 20}})", {}},
        {R"({"palette": {"shortcut": "cmd", "max-results": 20}})", {}},
        {R"({"palette": {"sort-order": "by-name", "max-results": 20}})", maxResults(20)},
        {R"({"palette": {"enabled": null, "shortcut": null, "max-results": 20}})", maxResults(20)},
        {R"({"palette": {"enabled": false, "shortcut": ["ctrl", "k"], "placement": "menu-bar-screen",
             "excluded-bundle-ids": ["a", 2], "match-scope": "app-only", "sort-order": "most-used"}})",
         [](Config& c) {
             // The malformed excluded-bundle-ids list is dropped on its own, so the rest of this
             // section still applies.
             c.palette.enabled = false;
             c.palette.shortcut = {"ctrl", "k"};
             c.palette.placement = HUDPlacement::menuBarScreen;
             c.palette.matchScope = PaletteMatchScope::appOnly;
             c.palette.sortOrder = PaletteSortOrder::mostUsed;
         }},
        // A stored chord is kept as written, even the one that was once the default.
        {R"({"palette": {"shortcut": ["option", "space"]}})",
         [](Config& c) {
             c.palette.shortcut = {"option", "space"};
         }},
        {R"({"palette": {"excluded-bundle-ids": ["org.a", "org.b/c"]}})",
         [](Config& c) {
             c.palette.excludedBundleIds = {"org.a", "org.b/c"};
         }},
    });
}

TEST(ConfigDecode, MaxResultsIsNormalised) {
    // Nonzero values below 5 rise to 5 and values above 100 fall to 100. Negatives, fractions,
    // values that cannot be held and texts become 0, the no-limit default; 20.0 has no fraction
    // and counts as 20.
    std::vector<std::pair<std::string, int64_t>> table = {
        {"-3", 0},     {"0", 0},     {"1", 5},     {"3", 5},    {"5", 5},     {"50", 50},
        {"100", 100},  {"250", 100}, {"20.0", 20}, {"20.5", 0}, {"1e400", 0}, {"99999999999999999999", 0},
        {"\"50\"", 0},
    };
    for (auto& [v, expected] : table) {
        auto decoded = ConfigCodec::decode(R"({"palette": {"max-results": )" + v + "}}");
        ASSERT_TRUE(decoded) << v;
        EXPECT_EQ(decoded->palette.maxResults, expected) << v;
    }
}

TEST(ConfigDecode, BrokenApplicationsAndDesktopBindingsAreDroppedAlone) {
    // Each applications entry and each spaces entry is checked alone, and a faulty one is dropped
    // while the others load. An entry needs a text bundle-id and a list of texts as shortcut;
    // enabled, if present, must be a boolean and is true when absent; extra keys do not drop an
    // entry. Positions must be whole numbers from 1 to 2147483647, so 5.0 counts as 5.
    expectDecodes({
        {R"({"applications": {
            "No id": {"shortcut": ["cmd", "1"]},
            "Text shortcut": {"bundle-id": "a", "shortcut": "cmd+1"},
            "Number in shortcut": {"bundle-id": "b", "shortcut": ["cmd", 1]},
            "Text enabled": {"bundle-id": "c", "shortcut": ["cmd", "2"], "enabled": "yes"},
            "Not an object": 4,
            "Null id": {"bundle-id": null, "shortcut": []},
            "Mail": {"bundle-id": "org.mail", "shortcut": ["option", "m"]},
            "Files": {"bundle-id": "org.files", "shortcut": [], "enabled": false, "extra": 1}}})",
         [](Config& c) {
             c.applications["Mail"] = {"org.mail", {"option", "m"}, true};
             c.applications["Files"] = {"org.files", {}, false};
         }},
        {R"({"spaces": [{"position": 1, "shortcut": ["ctrl", "1"]}, 3,
                        {"position": "2", "shortcut": ["ctrl", "2"]},
                        {"position": 1e400, "shortcut": ["ctrl", "3"]},
                        {"position": 4.5, "shortcut": ["ctrl", "4"]},
                        {"position": 5.0, "shortcut": ["ctrl", "5"], "enabled": false},
                        {"position": 6, "shortcut": ["ctrl", "6"], "enabled": 0},
                        {"position": 4294967297, "shortcut": ["ctrl", "7"]},
                        {"position": 0, "shortcut": ["ctrl", "8"]},
                        {"position": -3, "shortcut": ["ctrl", "9"]},
                        {"position": 2147483647, "shortcut": ["ctrl", "0"]},
                        {"position": 1, "shortcut": ["ctrl", "1"]}]})",
         [](Config& c) {
             // Duplicates are loaded as written; resolving them is the business of their users.
             c.spaces = {{1, {"ctrl", "1"}, true},
                         {5, {"ctrl", "5"}, false},
                         {2147483647, {"ctrl", "0"}, true},
                         {1, {"ctrl", "1"}, true}};
         }},
        {R"({"applications": {"X": {"bundle-id": "x", "shortcut": ["a"]}, "X": {"bundle-id": "y", "shortcut": ["b"]}}})",
         [](Config& c) {
             // With the name X written twice, the second entry is the one kept, so bundle-id y
             // wins.
             c.applications["X"] = {"y", {"b"}, true};
         }},
    });
}

TEST(ConfigDecode, NumbersNoDoubleHoldsDoNotFailTheDocument) {
    // Both exponents are beyond double range: under an unknown key they are skipped, and in
    // hud-display-delay-ms that key alone falls back to 200, leaving launch-at-login and the
    // spaces entry in place.
    auto decoded = ConfigCodec::decode(R"({"unknown": [1e400, -1e999999999999999999999],
        "options": {"hud-display-delay-ms": 1e400, "launch-at-login": true},
        "spaces": [{"position": 2, "shortcut": ["ctrl", "2"]}]})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->options.hudDisplayDelayMs, 200);
    EXPECT_TRUE(decoded->options.launchAtLogin);
    ASSERT_EQ(decoded->spaces.size(), 1u);
}

TEST(ConfigDecode, DeeplyNestedInputNeitherCrashesNorFails) {
    // 100000 nested lists under an unknown key; decode has to survive the depth and still succeed.
    std::string deep = R"({"unknown": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_TRUE(ConfigCodec::decode(deep));
}

TEST(ConfigDecode, FailsOnlyForInputThatIsNotAJsonObject) {
    // Each text is either broken JSON or valid JSON whose top level is not an object. The broken
    // ones include trailing text or a trailing comma, single quotes, a leading zero, NaN, a raw
    // tab in a string, a byte that is not valid UTF-8, a lone surrogate escape, an unknown escape
    // and a byte-order mark with nothing after it.
    const char* failing[] = {
        "",
        "   ",
        "[]",
        R"("options")",
        "3",
        "true",
        "null",
        R"({"options": {"hud-display-delay-ms": 1)",
        R"({"options": {}} trailing)",
        R"({"a": 1,})",
        R"({'a': 1})",
        R"({"a": 01})",
        R"({"a": NaN})",
        "{\"a\": \"tab\there\"}",
        "{\"name\": \"caf\xE9\"}",
        R"({"a": "\ud800"})",
        R"({"a": "\x"})",
        "\xEF\xBB\xBF",
    };
    for (const char* text : failing) {
        std::string error;
        EXPECT_FALSE(ConfigCodec::decode(text, &error)) << text;
        // Every failure must fill in an error message.
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    // [1] is valid JSON, so the message names the wrong top-level type rather than a syntax fault.
    ConfigCodec::decode("[1]", &error);
    EXPECT_EQ(error, "the top-level value is not a JSON object");
    ConfigCodec::decode("{\n  \"a\": tru\n}", &error);
    EXPECT_EQ(error, "not valid JSON: unexpected character at line 2, column 8");
}

TEST(ConfigDecode, TextEscapesAreRead) {
    // The surrogate pair must combine into one character, and the other escapes expand in keys and
    // values alike.
    auto decoded = ConfigCodec::decode(
        R"({"applications": {"Caf\u00e9 \ud83d\ude00": {"bundle-id": "a\/b\"c\\d\n", "shortcut": ["\u0041"]}}})");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->applications.count("Café 😀"), 1u);
    EXPECT_EQ(decoded->applications.at("Café 😀").bundleId, "a/b\"c\\d\n");
    EXPECT_EQ(decoded->applications.at("Café 😀").shortcut, std::vector<std::string>{"A"});
}

TEST(ConfigDecode, EveryRepairIsNamedWithItsPlaceAndWhatWasWrong) {
    struct Case {
        const char* json;
        std::vector<std::string> lines;
    };
    // The order of the lines is checked as well, and it is not the order in which keys appear in
    // the text.
    const Case cases[] = {
        {R"({"options": {"center-mouse-cursor": true}, "applications": {}, "spaces": [], "palette": {}})",
         {}},
        // Null counts as missing, and a value read as written is no repair.
        {R"({"options": {"hud-display-delay-ms": 12.0, "appearance": null}, "palette": {"max-results": 0}})",
         {}},
        {R"({"applications": {
              "Firefox": {"bundle-id": "firefox", "shortcut": ["alt", "f"], "enabled": "yes"},
              "Mail": {"shortcut": ["alt", "m"]},
              "Term": {"bundle-id": "term", "shortcut": ["alt", 1]},
              "Files": {"bundle-id": "files", "shortcut": [], "colour": "red"}},
            "spaces": [{"position": 4294967297, "shortcut": ["ctrl", "1"]}, "two",
                       {"position": 3, "shortcut": ["ctrl", "3"]}]})",
         {
             "ignored unknown key \"colour\" in applications entry \u201cFiles\u201d",
             "left out applications entry \u201cFirefox\u201d: \"enabled\" must be true or false, found the "
             "text \"yes\"",
             "left out applications entry \u201cMail\u201d: \"bundle-id\" is missing",
             "left out applications entry \u201cTerm\u201d: \"shortcut\" must be a list of texts, found the "
             "number 1 at item 2",
             "left out spaces entry 1: \"position\" must be a whole number from 1 to 2147483647, found the "
             "number 4294967297",
             "left out spaces entry 2: must be an object, found the text \"two\"",
         }},
        {R"({"options": {"hud-placement": "left", "hud-display-delay-ms": 1e400, "hud-delay": 300,
              "appearance": {"scale": 5, "transparency": -1, "card-border-width": 2, "accent": "Blue"},
              "actions": {"close-window": "w", "quit-app": 3}},
            "colour": "red"})",
         {
             "reset options \u203a hud-display-delay-ms to its default: must be a whole number, found a "
             "number too large to hold",
             "reset options \u203a hud-placement to its default: must be one of \"mouse-screen\", "
             "\"menu-bar-screen\", found the text \"left\"",
             "changed options \u203a appearance \u203a scale to 3.0: must be from 0.5 to 3, found 5.0",
             "reset options \u203a appearance \u203a accent to its default: must be one of \"system\", "
             "\"blue\", \"purple\", \"pink\", \"red\", \"orange\", \"green\", \"graphite\", found the text "
             "\"Blue\"",
             "changed options \u203a appearance \u203a transparency to 0.0: must be from 0.0 to 0.7, found "
             "-1.0",
             "reset options \u203a actions to its defaults: \"quit-app\" must be a text, found the number 3",
             "ignored unknown key \"hud-delay\" in options",
             "ignored unknown key \"colour\" at the top level",
         }},
        {R"({"applications": ["Mail"], "spaces": {"1": []}, "palette": {"enabled": 1, "sort-order": "alphabetical"}})",
         {
             "reset applications to its defaults: must be an object, found a list",
             "reset spaces to its defaults: must be a list, found an object",
             "reset palette to its defaults: \"enabled\" must be true or false, found the number 1",
         }},
        {R"({"palette": {"max-results": 3, "excluded-bundle-ids": "org.x", "appearance": []}})",
         {
             "reset palette \u203a appearance to its defaults: must be an object, found a list",
             "reset palette \u203a excluded-bundle-ids to its default: must be a list of texts, found the "
             "text "
             "\"org.x\"",
             "changed palette \u203a max-results to 5: must be 0 (no limit) or from 5 to 100, found 3",
         }},
    };
    for (const auto& c : cases) {
        ConfigReadReport report;
        // report.error is printed if a case fails to decode.
        ASSERT_TRUE(ConfigCodec::decode(c.json, &report)) << c.json << report.error;
        std::vector<std::string> lines;
        for (const auto& repair : report.repairs)
            lines.push_back(repair.describe());
        EXPECT_EQ(lines, c.lines) << c.json;
    }
}

// A key written twice in one object keeps the last value, as JSON readers do, but it is named:
// a second "palette" replaces the whole first one.
TEST(ConfigDecode, KeysWrittenTwiceAreNamedAndTheLastOneIsUsed) {
    ConfigReadReport report;
    // Repeated keys at three depths: inside appearance, inside one spaces entry and at the top
    // level, where enabled false from the first palette is lost and enabled reads its default,
    // true.
    auto config = ConfigCodec::decode(R"({"palette": {"enabled": false, "max-results": 20},
        "options": {"appearance": {"scale": 1.5, "scale": 2}},
        "spaces": [{"position": 1, "shortcut": ["ctrl", "1"]},
                   {"position": 2, "position": 3, "shortcut": ["ctrl", "3"]}],
        "palette": {"max-results": 30}})",
                                      &report);
    ASSERT_TRUE(config) << report.error;
    EXPECT_TRUE(config->palette.enabled) << "the second palette replaced the first as a whole";
    EXPECT_EQ(config->palette.maxResults, 30);
    EXPECT_EQ(config->options.appearance.scale, 2.0);
    ASSERT_EQ(config->spaces.size(), 2u);
    EXPECT_EQ(config->spaces[1].position, 3);
    std::vector<std::string> lines;
    for (const auto& repair : report.repairs)
        lines.push_back(repair.describe());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "kept only the last \"scale\" in options \u203a appearance: the key is written more "
                         "than once",
                         "kept only the last \"position\" in spaces \u203a entry 2: the key is written more "
                         "than once",
                         "kept only the last \"palette\" at the top level: the key is written more than once",
                     }));
}

TEST(ConfigDecode, TheReportSaysWhereTheTextStopsBeingJsonAndWhetherItHoldsSettings) {
    ConfigReadReport report;
    EXPECT_FALSE(ConfigCodec::decode("{\n  \"options\": {\n    \"launch-at-login\": true,\n  }\n}", &report));
    EXPECT_EQ(report.error, "not valid JSON: expected a member name at line 4, column 3");
    EXPECT_EQ(report.line, 4u);
    EXPECT_EQ(report.column, 3u);

    // A known section key counts whatever its type, so palette 3 counts, but null counts as
    // missing; keys from other kinds of document do not count.
    const std::pair<const char*, bool> documents[] = {
        {R"({"name": "tool", "version": "1.0.0", "dependencies": {}})", false},
        {"{}", false},
        {R"({"options": null})", false},
        {R"({"spaces": []})", true},
        {R"({"palette": 3})", true},
    };
    for (const auto& [text, hasSections] : documents) {
        ASSERT_TRUE(ConfigCodec::decode(text, &report)) << text;
        EXPECT_EQ(report.hasSections, hasSections) << text;
        EXPECT_FALSE(report.line) << text;
    }
}
