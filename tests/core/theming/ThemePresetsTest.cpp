/*
 * Checks that every theme preset resolves to its expected colours, scheme and marker. It also
 * covers the presets that have no theme, and the preset table's one-row-per-preset and raw-name
 * round-trip rules. Each table row is run as its own parameterised test. Each row's theme is
 * compared with Theme::fromSeed, so the presets are checked to be exactly what their seeds derive.
 */
#include "core/theming/ThemePresets.h"
#include "core/theming/AppearanceTheme.h"
#include "core/theming/ColorPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ovrik;

namespace {

struct PresetCase {
    ThemePreset preset;
    const char* label;
    const char* background;
    const char* accent;
    const char* accentEnd;
    const char* marker;
    bool translucent;
    ColorScheme scheme;
};

// Each row holds the background, accent, accent end and marker in hex, plus translucency and the
// scheme the preset prefers. Light presets use #0E9F6E as their scheme's default marker and dark
// presets use #34D399.
const PresetCase presets[] = {
    {ThemePreset::tokyoNight, "Tokyo Night", "#1A1B26", "#7AA2F7", "#BB9AF7", "#34D399", false,
     ColorScheme::dark},
    {ThemePreset::catppuccinMocha, "Catppuccin Mocha", "#1E1E2E", "#CBA6F7", "#F5C2E7", "#34D399", false,
     ColorScheme::dark},
    {ThemePreset::gruvbox, "Gruvbox", "#282828", "#FE8019", "#FABD2F", "#34D399", false, ColorScheme::dark},
    {ThemePreset::everforest, "Everforest", "#2D353B", "#A7C080", "#83C092", "#DBBC7F", false,
     ColorScheme::dark},
    {ThemePreset::kanagawa, "Kanagawa", "#1F1F28", "#FF5D62", "#FFA066", "#34D399", false, ColorScheme::dark},
    {ThemePreset::monokaiPro, "Monokai Pro", "#2D2A2E", "#FFD866", "#FC9867", "#34D399", false,
     ColorScheme::dark},
    {ThemePreset::solarizedDark, "Solarized Dark", "#002B36", "#2AA198", "#268BD2", "#B58900", false,
     ColorScheme::dark},
    {ThemePreset::synthwave, "Synthwave", "#241B2F", "#FF7EDB", "#A688FA", "#34D399", false,
     ColorScheme::dark},
    {ThemePreset::frostglass, "Frostglass", "#1E2A33", "#38BDF8", "#818CF8", "#34D399", true,
     ColorScheme::dark},
    {ThemePreset::emberglass, "Emberglass", "#2A1E1C", "#FB923C", "#F87171", "#34D399", true,
     ColorScheme::dark},
    {ThemePreset::nightglass, "Nightglass", "#171A21", "#A78BFA", "#F472B6", "#34D399", true,
     ColorScheme::dark},
    {ThemePreset::catppuccinLatte, "Catppuccin Latte", "#EFF1F5", "#8839EF", "#EA76CB", "#0E9F6E", false,
     ColorScheme::light},
    {ThemePreset::rosePineDawn, "Rosé Pine Dawn", "#FAF4ED", "#B4637A", "#D7827E", "#0E9F6E", false,
     ColorScheme::light},
    {ThemePreset::solarizedLight, "Solarized Light", "#FDF6E3", "#268BD2", "#2AA198", "#0E9F6E", false,
     ColorScheme::light},
    {ThemePreset::gruvboxLight, "Gruvbox Light", "#FBF1C7", "#AF3A03", "#B57614", "#0E9F6E", false,
     ColorScheme::light},
};

class ThemePresetResolves : public testing::TestWithParam<PresetCase> {};

TEST_P(ThemePresetResolves, WithItsColoursSchemeAndMarker) {
    const auto& c = GetParam();
    EXPECT_EQ(label(c.preset), c.label);
    auto theme = builtIn(c.preset);
    ASSERT_TRUE(theme);
    ThemeSeed seed{.background = *Color::fromHex(c.background),
                   .accent = *Color::fromHex(c.accent),
                   .accentEnd = *Color::fromHex(c.accentEnd),
                   .translucent = c.translucent};
    // The seed marker is set only when the row differs from its scheme's default. This matches
    // seeds that leave the marker out.
    if (std::string_view(c.marker) != (c.scheme == ColorScheme::dark ? "#34D399" : "#0E9F6E"))
        seed.marker = *Color::fromHex(c.marker);
    EXPECT_EQ(*theme, Theme::fromSeed(seed));

    Appearance appearance;
    appearance.themePreset = c.preset;
    // Resolving an appearance that names the preset gives card colours straight from the theme,
    // the preset's scheme and translucency, and the defaults: no system glass, outlined selection,
    // glow and a width of 1.
    ResolvedTheme r = resolved(appearance);
    EXPECT_EQ(r.preferredScheme, c.scheme);
    EXPECT_EQ(r.marker.hexString(), c.marker);
    EXPECT_EQ(r.cardTop, theme->background);
    EXPECT_EQ(r.cardBottom, theme->backgroundSecondary);
    EXPECT_EQ(r.translucent, c.translucent);
    EXPECT_FALSE(r.usesSystemGlass);
    EXPECT_FALSE(r.selectionFilled);
    EXPECT_TRUE(r.selectionGlow);
    EXPECT_EQ(r.borderWidth, 1.0);
    // Text, accent and accent text come from the legibilized theme, not the raw one, so a resolved
    // preset can differ from its stored colours.
    const Theme repaired = theme->legibilized();
    EXPECT_EQ(r.text, repaired.text);
    EXPECT_EQ(r.accent, repaired.accent);
    EXPECT_EQ(r.accentText, repaired.accentText);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, ThemePresetResolves, testing::ValuesIn(presets));

TEST(ThemePresets, ThePresetsWithoutATheme) {
    // Follow System and Custom have labels but no built-in theme.
    EXPECT_FALSE(builtIn(ThemePreset::followSystem));
    EXPECT_FALSE(builtIn(ThemePreset::custom));
    EXPECT_EQ(label(ThemePreset::followSystem), "Follow System");
    EXPECT_EQ(label(ThemePreset::custom), "Custom");
    for (ThemePreset p : allCases<ThemePreset>())
        EXPECT_FALSE(label(p).empty());
    // Midnight is the same object as Tokyo Night, not a copy.
    EXPECT_EQ(&Theme::midnight(), &Theme::tokyoNight());
    // The system HUD theme names no scheme. Light and dark map to their schemes.
    EXPECT_EQ(colorScheme(HUDTheme::system), std::nullopt);
    EXPECT_EQ(colorScheme(HUDTheme::light), ColorScheme::light);
    EXPECT_EQ(colorScheme(HUDTheme::dark), ColorScheme::dark);
}

TEST(ThemePresets, EachRowIsWhatItsPresetLooksUpAndItsRawNameRoundTrips) {
    for (const ThemePresetEntry& row : themePresets()) {
        const std::string_view raw = rawValue(row.preset);
        // Each preset appears in the table exactly once, so lookups by preset cannot find two
        // rows.
        EXPECT_EQ(std::ranges::count(themePresets(), row.preset, &ThemePresetEntry::preset), 1) << raw;
        EXPECT_EQ(fromRawValue<ThemePreset>(raw), row.preset) << raw;
        EXPECT_EQ(label(row.preset), row.label) << raw;
        EXPECT_EQ(builtIn(row.preset), row.theme) << raw;
    }
}

} // namespace
