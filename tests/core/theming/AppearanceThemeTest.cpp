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
    // A desktop accent whose gradient carries its text as derived, so nothing is repaired.
    SystemPalette::setCurrent(SystemPalette(SystemPalette::Look{.accent = {1, 1, 0.5, 1}}));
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
    SystemPalette::setCurrent(SystemPalette());
}

TEST(AppearanceTheme, FollowSystemSelectionTextReadsOnTheTint) {
    // The gradient's end is the tint's default end unless the text does not read on it; then it
    // moves away from the text: darker under white, lighter under black.
    struct Case {
        HUDTint tint;
        SystemPalette::Rgba desktopAccent;
        Color expected;
        bool endMoves;
    };
    for (const auto& c :
         {Case{HUDTint::system, {0.1, 0.1, 0.4, 1}, Color::white(), true},
          Case{HUDTint::system, {1, 1, 0.5, 1}, Color::black(), false},
          Case{HUDTint::blue, {0.1, 0.1, 0.4, 1}, Color::black(), true}, // 0, 122, 255: 4.0:1 on white
          Case{HUDTint::graphite, {1, 1, 0.5, 1}, Color::black(), false}}) {
        SystemPalette::setCurrent(SystemPalette(SystemPalette::Look{.accent = c.desktopAccent}));
        Appearance a = with(ThemePreset::followSystem);
        a.accent = c.tint;
        ResolvedTheme r = resolved(a);
        EXPECT_EQ(r.accent, swatch(c.tint));
        EXPECT_EQ(r.accentText, c.expected) << label(c.tint);
        const Color end = Theme::defaultAccentEnd(SystemPalette::current().resolve(r.accent));
        if (c.endMoves) {
            EXPECT_EQ(r.accentEnd.relativeLuminance() > end.relativeLuminance(), c.expected == Color::black())
                << label(c.tint);
        } else {
            EXPECT_EQ(r.accentEnd.hexString(), end.hexString()) << label(c.tint);
        }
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
    SystemPalette::setCurrent(SystemPalette());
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

// A filled selection's text, and its secondary line, read on what they are drawn on: the
// gradient's two ends, bare and under the top of its specular highlight (white added in the
// plus-lighter blend), with system colours read in `palette`.
void expectSelectionTextReads(const ResolvedTheme& t, const SystemPalette& palette) {
    ASSERT_TRUE(t.selectionFilled);
    const double top = t.selectionSpecular().stops.front().color.opacity();
    std::vector<Color> on;
    for (const Color& end : {palette.resolve(t.accent), palette.resolve(t.accentEnd)}) {
        const auto k = end.components();
        on.push_back(end);
        on.push_back(Color::srgb(std::min(1.0, k.red + top), std::min(1.0, k.green + top),
                                 std::min(1.0, k.blue + top)));
    }
    const Color ink = palette.resolve(t.selectionInk());
    const Color secondary = palette.resolve(t.selectionInkSecondary());
    EXPECT_GE(secondary.opacity(), 0.8);
    for (const Color& s : on) {
        EXPECT_GE(ink.contrastRatio(s), 4.5) << ink.hexString() << " on " << s.hexString();
        EXPECT_GE(s.blended(secondary, secondary.opacity()).contrastRatio(s), 4.5)
            << secondary.hexString() << " at " << secondary.opacity() << " on " << s.hexString();
    }
}

TEST(AppearanceTheme, EveryTextReadsOnWhatItIsDrawnOnInEveryPreset) {
    // The card's two ends, a key cap over each and an outlined selection: what the overlays draw
    // the primary and secondary text and the matched characters on; and a filled selection.
    std::vector<Appearance> appearances;
    for (ThemePreset preset : allCases<ThemePreset>()) {
        if (!builtIn(preset))
            continue;
        Appearance filled = with(preset);
        filled.selectionFilled = true;
        appearances.insert(appearances.end(), {with(preset), filled});
    }
    for (const Appearance& a : appearances) {
        SCOPED_TRACE(std::string(label(a.themePreset)) + (a.selectionFilled ? ", filled" : ""));
        const ResolvedTheme t = resolved(a);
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
        if (t.selectionFilled)
            expectSelectionTextReads(t, SystemPalette::current());
    }
}

TEST(AppearanceTheme, TextOnTheFollowSystemSelectionReadsInEitherLookAndEveryTint) {
    // The desktop's own accent may be any colour: the usual blue, the toolkit's, a light and a
    // dark one. The look the overlay is drawn in is the desktop's or the one the appearance asks
    // for.
    const SystemPalette::Rgba desktopAccents[] = {{0, 122 / 255.0, 1, 1},
                                                  {48 / 255.0, 140 / 255.0, 198 / 255.0, 1},
                                                  {1, 0.85, 0.3, 1},
                                                  {0.1, 0.1, 0.4, 1}};
    for (ColorScheme desktop : {ColorScheme::light, ColorScheme::dark})
        for (const auto& accent : desktopAccents) {
            SystemPalette::setCurrent(SystemPalette(SystemPalette::Look{.accent = accent}).inScheme(desktop));
            for (HUDTheme scheme : allCases<HUDTheme>())
                for (HUDTint tint : allCases<HUDTint>()) {
                    SCOPED_TRACE(
                        std::string(label(tint)) + " in " + std::string(rawValue(scheme)) + " on a " +
                        (desktop == ColorScheme::dark ? "dark" : "light") + " desktop, accent " +
                        SystemPalette::current().resolve(Color::system(SystemColor::accent)).hexString());
                    Appearance a = with(ThemePreset::followSystem);
                    a.theme = scheme;
                    a.accent = tint;
                    const ResolvedTheme t = resolved(a);
                    expectSelectionTextReads(t, SystemPalette::current().inScheme(t.preferredScheme));
                }
        }
    SystemPalette::setCurrent(SystemPalette());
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

    // Tokyo Night's black ink reads on its whole selection gradient: a filled selection keeps it.
    Appearance filled = with(ThemePreset::tokyoNight);
    filled.selectionFilled = true;
    const ResolvedTheme tokyoFilled = resolved(filled);
    EXPECT_EQ(tokyoFilled.accent, tokyo.accent);
    EXPECT_EQ(tokyoFilled.accentEnd, tokyo.accentEnd);
    EXPECT_EQ(tokyoFilled.accentText, tokyo.accentText);
    EXPECT_EQ(tokyoFilled.selectionInkSecondary().opacity(), 0.8);
    // Catppuccin Latte's white ink reads neither on its pink end (2.6:1) nor under the purple
    // end's highlight, and black falls short on the purple (3.9:1): the ink turns black and the
    // purple lightens no further than black needs; the pink stays.
    filled.themePreset = ThemePreset::catppuccinLatte;
    const ResolvedTheme latte = resolved(filled);
    const Theme own = Theme::catppuccinLatte().legibilized();
    EXPECT_EQ(own.accentText, Color::white());
    EXPECT_EQ(latte.accentText, Color::black());
    EXPECT_EQ(latte.accentEnd, own.accentEnd);
    EXPECT_GT(latte.accent.relativeLuminance(), own.accent.relativeLuminance());
    EXPECT_LT(latte.accent.contrastRatio(Color::black()), 4.6);
    // The overlays repair again in the look they draw in: nothing moves twice.
    EXPECT_EQ(latte.withReadableSelection(SystemPalette::current()), latte);
}

} // namespace
