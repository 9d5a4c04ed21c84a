/*
 * Checks the configuration model without any codec. Each enum's cases come from allCases in
 * declaration order and map through rawValue and fromRawValue to exact kebab-case strings. The
 * default values of Config and its nested structs must agree with their defaultValue functions.
 * Equality compares every member, lists in order and maps by content.
 */
#include "core/config/Config.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {
// Maps every case of E, in the order allCases gives them, to its raw string, so one comparison
// checks both the set of cases and their order.
template <class E> std::vector<std::string> rawValues() {
    std::vector<std::string> out;
    for (E e : allCases<E>())
        out.emplace_back(rawValue(e));
    return out;
}
using Names = std::vector<std::string>;
} // namespace

TEST(ConfigEnums, CasesInDeclarationOrderWithTheirRawValues) {
    EXPECT_EQ(rawValues<HUDPlacement>(), (Names{"mouse-screen", "menu-bar-screen"}));
    EXPECT_EQ(rawValues<HUDTheme>(), (Names{"system", "light", "dark"}));
    EXPECT_EQ(rawValues<HUDTint>(),
              (Names{"system", "blue", "purple", "pink", "red", "orange", "green", "graphite"}));
    EXPECT_EQ(rawValues<ThemePreset>(),
              (Names{"follow-system", "tokyo-night", "catppuccin-mocha", "gruvbox", "everforest", "kanagawa",
                     "monokai-pro", "solarized-dark", "synthwave", "frostglass", "emberglass", "nightglass",
                     "catppuccin-latte", "rose-pine-dawn", "solarized-light", "gruvbox-light", "custom"}));
    EXPECT_EQ(rawValues<PaletteSortOrder>(), (Names{"app-grouped", "alphabetical", "most-used"}));
    EXPECT_EQ(rawValues<PaletteMatchScope>(), (Names{"title-and-app", "title-only", "app-only"}));
    // The preset list starts with followSystem and ends with custom.
    EXPECT_EQ(allCases<ThemePreset>().front(), ThemePreset::followSystem);
    EXPECT_EQ(allCases<ThemePreset>().back(), ThemePreset::custom);
}

TEST(ConfigEnums, BuildFromRawTextIsExactAndCaseSensitive) {
    EXPECT_EQ(fromRawValue<HUDTheme>("dark"), HUDTheme::dark);
    EXPECT_EQ(fromRawValue<ThemePreset>("rose-pine-dawn"), ThemePreset::rosePineDawn);
    EXPECT_EQ(fromRawValue<HUDPlacement>("menu-bar-screen"), HUDPlacement::menuBarScreen);
    // Each wrong string is tried on all three enums. A different letter case, a trailing space,
    // the empty string, a space in place of the hyphen and the camelCase case name must all give
    // an empty result.
    for (const char* wrong : {"Dark", "dark ", "", "tokyo night", "menuBarScreen"}) {
        EXPECT_FALSE(fromRawValue<HUDTheme>(wrong)) << wrong;
        EXPECT_FALSE(fromRawValue<ThemePreset>(wrong)) << wrong;
        EXPECT_FALSE(fromRawValue<HUDPlacement>(wrong)) << wrong;
    }
}

TEST(ConfigDefaults, MatchTheDocumentedValues) {
    const Config& c = Config::defaultValue();
    // Config::defaultValue() equals a value-initialized Config, so both ways of getting the
    // defaults stay in step.
    EXPECT_EQ(c, Config{});
    EXPECT_TRUE(c.applications.empty());
    EXPECT_TRUE(c.spaces.empty());

    const Options& o = Options::defaultValue();
    EXPECT_EQ(c.options, o);
    EXPECT_TRUE(o.centerMouseCursor && o.launchApplication && o.hotReloadConfig &&
                o.includeMinimizedWindows && o.reverseCycleWithShift && o.checkForUpdates &&
                o.analyticsEnabled);
    EXPECT_FALSE(o.launchAtLogin || o.alwaysShowSwitcher);
    EXPECT_EQ(o.hudDisplayDelayMs, 200);
    EXPECT_EQ(o.hudPlacement, HUDPlacement::mouseScreen);
    EXPECT_EQ(o.actions, HUDActions::defaultValue());
    // All three action keys are optionals that start empty.
    EXPECT_FALSE(o.actions.closeWindow || o.actions.minimizeWindow || o.actions.quitApp);

    const Appearance& a = Appearance::defaultValue();
    EXPECT_EQ(o.appearance, a);
    EXPECT_EQ(a.scale, 1.0);
    EXPECT_EQ(a.theme, HUDTheme::system);
    EXPECT_TRUE(a.truncateTitles);
    EXPECT_EQ(a.accent, HUDTint::system);
    EXPECT_EQ(a.themePreset, ThemePreset::followSystem);
    EXPECT_EQ(a.transparency, 0.0);
    // These are optionals tested for presence, so an unset cardBorderWidth passes here while a
    // present 0.0 would fail.
    EXPECT_FALSE(a.customThemeCode || a.selectionFilled || a.selectionGlow || a.cardTranslucent ||
                 a.cardBorderWidth);

    const CommandPaletteConfig& p = CommandPaletteConfig::defaultValue();
    EXPECT_EQ(c.palette, p);
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(p.shortcut, (Names{"control", "option", "space"}));
    EXPECT_EQ(p.placement, HUDPlacement::mouseScreen);
    // The palette's appearance starts equal to the switcher's default appearance.
    EXPECT_EQ(p.appearance, a);
    EXPECT_TRUE(p.excludedBundleIds.empty());
    EXPECT_EQ(p.sortOrder, PaletteSortOrder::appGrouped);
    EXPECT_EQ(p.matchScope, PaletteMatchScope::titleAndApp);
    EXPECT_EQ(p.maxResults, 0);

    // Both entry types start enabled when they are built without that field.
    EXPECT_TRUE(ApplicationConfig{}.enabled);
    EXPECT_TRUE(SpaceBinding{}.enabled);
}

TEST(ConfigEquality, IsMemberwiseAndReachesNestedValues) {
    // Each edit is applied to two fresh configs. The first result must differ from the default,
    // and the two results must equal each other, which shows that the changed member takes part in
    // comparison.
    const std::vector<std::function<void(Config&)>> edits = {
        [](Config& c) { c.options.launchAtLogin = true; },
        [](Config& c) { c.options.appearance.cardBorderWidth = 0.0; },
        [](Config& c) { c.options.actions.quitApp = "q"; },
        [](Config& c) { c.palette.appearance.selectionGlow = false; },
        [](Config& c) { c.palette.shortcut.push_back("x"); },
        [](Config& c) {
            // Two-value initialization leaves enabled at its default.
            c.applications["Mail"] = {"com.mail", {"cmd", "m"}};
        },
        [](Config& c) {
            c.spaces.push_back({1, {"ctrl", "1"}});
        },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        Config changed;
        edits[i](changed);
        EXPECT_NE(changed, Config{}) << "edit " << i;
        Config same;
        edits[i](same);
        EXPECT_EQ(changed, same) << "edit " << i;
    }
    // Lists compare in order; maps as sets of pairs regardless of insertion order.
    Config a, b;
    a.spaces = {{1, {"a"}}, {2, {"b"}}};
    b.spaces = {{2, {"b"}}, {1, {"a"}}};
    // Same elements in another order: spaces compares as a sequence.
    EXPECT_NE(a, b);
    a.applications = {{"X", {"x", {}}}, {"Y", {"y", {}}}};
    b.spaces = a.spaces;
    // Keys are inserted in the opposite order. spaces was copied from a, so applications alone
    // decides the comparison.
    b.applications.emplace("Y", ApplicationConfig{"y", {}});
    b.applications.emplace("X", ApplicationConfig{"x", {}});
    EXPECT_EQ(a, b);
    // Copies are independent.
    Config copy = a;
    // The key already exists, so operator[] changes the copy's entry without inserting one, and a
    // keeps its own entry.
    copy.applications["X"].enabled = false;
    EXPECT_TRUE(a.applications["X"].enabled);
}
