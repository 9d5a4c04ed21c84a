#include "core/theming/AppearanceTheme.h"
#include "core/theming/ColorPrinting.h"
#include "core/theming/DesignSystem.h"
#include "core/theming/SystemPalette.h"
#include "core/theming/ThemePresets.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {

Appearance with(ThemePreset preset, std::optional<std::string> code = std::nullopt) {
    Appearance a;
    a.themePreset = preset;
    a.customThemeCode = std::move(code);
    return a;
}

TEST(AppearanceTheme, FollowSystemIsTheDesktopsGlassWithTheTint) {
    for (HUDTheme scheme : allCases<HUDTheme>()) {
        Appearance a = with(ThemePreset::followSystem);
        a.theme = scheme;
        a.transparency = 0.4;
        ResolvedTheme r = resolved(a);
        EXPECT_EQ(r.cardTop, Color::clear());
        EXPECT_EQ(r.cardBottom, Color::clear());
        EXPECT_EQ(r.accent, Color::system(SystemColor::accent));
        EXPECT_EQ(r.accentEnd, Theme::defaultAccentEnd(Color::system(SystemColor::accent)));
        EXPECT_EQ(r.border, DesignSystem::Colors::hairline());
        EXPECT_EQ(r.text, Color::system(SystemColor::primaryText));
        EXPECT_EQ(r.textSecondary, Color::system(SystemColor::secondaryText));
        EXPECT_EQ(r.marker, DesignSystem::Colors::positive());
        EXPECT_EQ(r.borderWidth, 1.0);
        EXPECT_TRUE(r.usesSystemGlass);
        EXPECT_FALSE(r.translucent);
        EXPECT_TRUE(r.selectionFilled);
        EXPECT_FALSE(r.selectionGlow);
        EXPECT_EQ(r.transparency, 0.4);
        EXPECT_EQ(r.preferredScheme, colorScheme(scheme));

        Appearance overridden = a;
        overridden.selectionGlow = true;
        overridden.selectionFilled = false;
        overridden.cardTranslucent = true;
        overridden.cardBorderWidth = 3;
        EXPECT_EQ(resolved(overridden), r);
        EXPECT_FALSE(activeTheme(a));
        EXPECT_EQ(editingTheme(a), Theme::tokyoNight());
    }
}

TEST(AppearanceTheme, FollowSystemSelectionTextReadsOnTheTint) {
    struct Case {
        HUDTint tint;
        SystemPalette::Rgba desktopAccent;
        Color expected;
    };
    for (const auto& c :
         {Case{HUDTint::system, {0.1, 0.1, 0.4, 1}, Color::white()},
          Case{HUDTint::system, {1, 1, 0.5, 1}, Color::black()},
          Case{HUDTint::blue, {0.1, 0.1, 0.4, 1}, Color::black()}, // 0, 122, 255: 4.0:1 on white
          Case{HUDTint::graphite, {1, 1, 0.5, 1}, Color::black()}}) {
        SystemPalette::setCurrent(SystemPalette(SystemPalette::Look{.accent = c.desktopAccent}));
        Appearance a = with(ThemePreset::followSystem);
        a.accent = c.tint;
        ResolvedTheme r = resolved(a);
        EXPECT_EQ(r.accent, swatch(c.tint));
        EXPECT_EQ(r.accentText, c.expected) << label(c.tint);
        EXPECT_EQ(r.accentEnd.hexString(),
                  Theme::defaultAccentEnd(SystemPalette::current().resolve(r.accent)).hexString());
    }
    SystemPalette::setCurrent(SystemPalette());
}

TEST(AppearanceTheme, UnusableCustomCodesFallBackToTokyoNight) {
    const ResolvedTheme tokyo = resolved(with(ThemePreset::tokyoNight));
    for (const auto& code :
         std::initializer_list<std::optional<std::string>>{std::nullopt, "", "ctd1_!!", "12, 34"}) {
        Appearance a = with(ThemePreset::custom, code);
        EXPECT_EQ(resolved(a), tokyo);
        EXPECT_EQ(activeTheme(a), Theme::tokyoNight());
        EXPECT_EQ(editingTheme(a), Theme::tokyoNight());
    }
}

TEST(AppearanceTheme, LeftoverCustomCodeOnlySeedsTheEditor) {
    Theme custom = Theme::synthwave();
    custom.border = *Color::fromHex("#FF00FF");
    Appearance a = with(ThemePreset::gruvbox, custom.shareCode());
    EXPECT_EQ(resolved(a), resolved(with(ThemePreset::gruvbox)));
    EXPECT_EQ(activeTheme(a), Theme::gruvbox());
    EXPECT_EQ(editingTheme(a), Theme::fromFullCode(custom.fullCode()));
    a.themePreset = ThemePreset::custom;
    EXPECT_EQ(activeTheme(a), Theme::fromFullCode(custom.fullCode()));
    EXPECT_EQ(resolved(a).border.hexString(), "#FF00FF");
    EXPECT_EQ(editingTheme(with(ThemePreset::everforest)), Theme::everforest());
}

TEST(AppearanceTheme, CustomThemesAreRepairedOnlyWhenResolved) {
    Theme faint = Theme::tokyoNight();
    faint.text = faint.background.blended(Color::white(), 0.05);
    Appearance a = with(ThemePreset::custom, faint.shareCode());
    auto active = activeTheme(a);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->text.hexString(), faint.text.hexString());
    EXPECT_FALSE(active->isLegible());
    EXPECT_EQ(resolved(a).text, Color::white());
}

TEST(AppearanceTheme, OverridesApplyToPaintedThemes) {
    Appearance a = with(ThemePreset::frostglass);
    ResolvedTheme plain = resolved(a);
    EXPECT_TRUE(plain.translucent);
    a.cardTranslucent = false;
    a.selectionFilled = true;
    a.selectionGlow = false;
    a.cardBorderWidth = 0;
    a.transparency = 0.7;
    a.theme = HUDTheme::light; // not consulted for a painted theme
    ResolvedTheme r = resolved(a);
    EXPECT_FALSE(r.translucent);
    EXPECT_TRUE(r.selectionFilled);
    EXPECT_FALSE(r.selectionGlow);
    EXPECT_EQ(r.borderWidth, 0.0);
    EXPECT_EQ(r.transparency, 0.7);
    EXPECT_EQ(r.preferredScheme, ColorScheme::dark);
    EXPECT_EQ(r.adjustedForAccessibility(false, true).borderWidth, 2.0);
    ResolvedTheme glass = plain.adjustedForAccessibility(true, false);
    EXPECT_FALSE(glass.translucent);
    EXPECT_EQ(glass.transparency, 0.0);
    EXPECT_EQ(glass.cardFillOpacity(), 1.0);
}

} // namespace

namespace {

TEST(AppearanceTheme, EveryTextReadsOnWhatItIsDrawnOnInEveryPreset) {
    // The card's two ends, a key cap over each and an outlined selection: what the overlays draw
    // the primary and secondary text and the matched characters on.
    for (ThemePreset preset : allCases<ThemePreset>()) {
        if (!builtIn(preset))
            continue;
        SCOPED_TRACE(std::string(label(preset)));
        const ResolvedTheme t = resolved(with(preset));
        const Color cap = t.keyCapFill();
        EXPECT_EQ(cap.opacity(), 0.6);
        const Color surfaces[] = {t.cardTop, t.cardBottom, t.cardTop.blended(cap, 0.6),
                                  t.cardBottom.blended(cap, 0.6), t.selectionSlot()};
        for (const Color& on : surfaces) {
            EXPECT_GE(t.textSecondary.contrastRatio(on), 4.5) << on.hexString();
            EXPECT_GE(t.text.contrastRatio(on), 4.5) << on.hexString();
        }
        for (const Color& on : {t.cardTop, t.cardBottom, t.selectionSlot()})
            EXPECT_GE(t.matchInk().contrastRatio(on), 4.5) << on.hexString();
    }
}

TEST(AppearanceTheme, InksThatReadAreKeptAndOthersMoveNoFurtherThanTheyMust) {
    // Tokyo Night's accent reads on its card; a custom theme whose secondary text reads on its
    // key caps keeps it, and the theme's own repair is left as it was.
    const ResolvedTheme tokyo = resolved(with(ThemePreset::tokyoNight));
    EXPECT_EQ(tokyo.matchInk(), *Color::fromHex("#7AA2F7"));
    ResolvedTheme plain = tokyo;
    plain.border = plain.cardTop;
    plain.textSecondary = Color::srgb(0.8, 0.8, 0.8);
    EXPECT_EQ(plain.withReadableSecondaryText(), plain);
    // Tokyo Night's secondary text (4.33:1 on a key cap) moves toward white, no further than it
    // must.
    const Color before = Theme::tokyoNight().legibilized().textSecondary;
    EXPECT_GT(tokyo.textSecondary.relativeLuminance(), before.relativeLuminance());
    EXPECT_LT(tokyo.textSecondary.contrastRatio(tokyo.cardTop.blended(tokyo.border, 0.6)), 5);
}

} // namespace
