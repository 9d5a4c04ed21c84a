/*
 * Checks how a Theme is derived from a ThemeSeed, how seed() turns a theme back into the smallest
 * seed that derives it again, and how legibilized() repairs colours that fail the contrast check.
 * Colours are compared either exactly or through hexString(), so the expected values here are
 * pinned to eight bits per channel. The worked cases run three backgrounds through fromSeed() with
 * one accent pair and pin every derived colour. The repair cases start from the tokyoNight()
 * preset, spoil one or two colours each, and check what one repair pass changes and what it must
 * leave alone.
 */
#include "core/theming/Theme.h"
#include "core/theming/ColorPrinting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ovrik;

namespace {

Color hex(const char* text) {
    // Dereferences without checking, so every literal passed here must parse; a bad one is
    // undefined behaviour rather than a test failure.
    return *Color::fromHex(text);
}

ThemeSeed seedOf(const char* background, const char* accent) {
    ThemeSeed s;
    s.background = hex(background);
    s.accent = hex(accent);
    return s;
}

// A grey whose luminance is `luminance` (inverse of the sRGB curve above the knee).
Color greyOfLuminance(double luminance) {
    // Worked example: for luminance 0.2, 0.2^(1/2.4) ≈ 0.511, times 1.055 minus 0.055 gives about
    // 0.485 per channel. This formula only holds above the linear segment near black, which every
    // luminance used here is.
    double c = 1.055 * std::pow(luminance, 1 / 2.4) - 0.055;
    return Color::srgb(c, c, c);
}

TEST(Theme, DerivesTheWorkedExamples) {
    struct Case {
        const char* background;
        const char* backgroundSecondary;
        const char* text;
        const char* textSecondary;
        const char* border;
        const char* marker;
    };
    for (const auto& c : {Case{"#1A1B26", "#13131B", "#F1F1F2", "#9B9CA0", "#484951", "#34D399"},
                          Case{"#000000", "#000000", "#F0F0F0", "#909090", "#333333", "#34D399"},
                          Case{"#FFFFFF", "#FFFFFF", "#0F0F0F", "#6F6F6F", "#CCCCCC", "#0E9F6E"}}) {
        // Every case sets accentEnd explicitly, so the expected accentEnd is the seed's own; the
        // accent is held constant so only the background drives the other colours.
        ThemeSeed s = seedOf(c.background, "#7AA2F7");
        s.accentEnd = hex("#BB9AF7");
        Theme t = Theme::fromSeed(s);
        EXPECT_EQ(t.background, s.background);
        EXPECT_EQ(t.backgroundSecondary.hexString(), c.backgroundSecondary) << c.background;
        EXPECT_EQ(t.text.hexString(), c.text) << c.background;
        EXPECT_EQ(t.textSecondary.hexString(), c.textSecondary) << c.background;
        EXPECT_EQ(t.border.hexString(), c.border) << c.background;
        // The derived marker differs between the dark cases and the white one, so its default
        // depends on the background.
        EXPECT_EQ(t.marker, hex(c.marker)) << c.background;
        EXPECT_EQ(t.accentText, Color::black());
        EXPECT_EQ(t.accentEnd, hex("#BB9AF7"));
    }
}

TEST(Theme, CopiesTheSeedsFlagsAndDerivesTheAccentEnd) {
    ThemeSeed s = seedOf("#202020", "#FF0000");
    s.marker = hex("#123456");
    s.translucent = true;
    s.borderWidth = 2.5;
    s.selectionFilled = true;
    s.selectionGlow = false;
    Theme t = Theme::fromSeed(s);
    EXPECT_EQ(t.marker, hex("#123456"));
    // With no accentEnd in the seed, fromSeed() fills it from defaultAccentEnd() of the accent.
    EXPECT_EQ(t.accentEnd, Theme::defaultAccentEnd(hex("#FF0000")));
    EXPECT_EQ(t.accentEnd.hexString(), "#FF9B29"); // red turned 32 degrees, 16 % toward white
    EXPECT_EQ(t.accentText, Color::black());       // red gives white only 4:1
    EXPECT_TRUE(t.translucent);
    EXPECT_EQ(t.borderWidth, 2.5);
    EXPECT_TRUE(t.selectionFilled);
    EXPECT_FALSE(t.selectionGlow);
}

TEST(Theme, InkTurnsBlackJustPastTheEqualContrastLuminance) {
    // With WCAG contrast (L1 + 0.05) / (L2 + 0.05), white and black give equal contrast on
    // luminance L when 1.05 / (L + 0.05) = (L + 0.05) / 0.05, so (L + 0.05)^2 = 0.0525 and L ≈
    // 0.179; the two themes sit one millionth either side of it.
    const double tie = std::sqrt(0.0525) - 0.05;
    Theme below =
        Theme::fromSeed(ThemeSeed{.background = greyOfLuminance(tie - 1e-6), .accent = Color::white()});
    Theme above =
        Theme::fromSeed(ThemeSeed{.background = greyOfLuminance(tie + 1e-6), .accent = Color::white()});
    // Below the tie white has the higher contrast, so the text is white mixed 0.06 with the
    // background; above it the same mix starts from black.
    EXPECT_EQ(below.text, Color::white().blended(below.background, 0.06));
    EXPECT_EQ(above.text, Color::black().blended(above.background, 0.06));
}

TEST(Theme, SelectionTextPrefersWhite) {
    // At luminance 0.15 black reaches only 0.20 / 0.05 = 4:1, below white's ratio, while at 0.2
    // black reaches 5:1 and beats white.
    EXPECT_EQ(Theme::selectionText(Color::black()), Color::white());
    EXPECT_EQ(Theme::selectionText(greyOfLuminance(0.15)), Color::white()); // 5.25:1
    EXPECT_EQ(Theme::selectionText(greyOfLuminance(0.2)), Color::black());  // white only 4.2:1
    EXPECT_EQ(Theme::selectionText(Color::white()), Color::black());
}

TEST(Theme, SeedDropsWhatTheDerivationGivesToEightBits) {
    Theme derived = Theme::fromSeed(seedOf("#1A1B26", "#7AA2F7"));
    // seed() leaves marker and accentEnd empty when they match what fromSeed() would derive, so
    // re-deriving from the plain seed must reproduce the theme exactly.
    ThemeSeed plain = derived.seed();
    EXPECT_FALSE(plain.marker);
    EXPECT_FALSE(plain.accentEnd);
    EXPECT_EQ(Theme::fromSeed(plain), derived);

    Theme t = derived;
    // Neither a reduced opacity on the default marker nor, below, a red shift of 0.4 / 255, less
    // than one eight-bit step, makes seed() record the colour.
    t.marker = Theme::defaultMarker(true).withOpacity(0.4);
    auto c = Theme::defaultAccentEnd(t.accent).components();
    t.accentEnd = Color::srgb(c.red + 0.4 / 255, c.green, c.blue);
    EXPECT_FALSE(t.seed().marker);
    EXPECT_FALSE(t.seed().accentEnd);

    // A one-step change in the blue channel from the marker derived for the dark backgrounds above
    // is enough to be kept.
    t.marker = hex("#34D398");
    t.accentEnd = hex("#BB9AF7");
    EXPECT_EQ(t.seed().marker, hex("#34D398"));
    EXPECT_EQ(t.seed().accentEnd, hex("#BB9AF7"));

    // A light background compares with the light default.
    Theme light = Theme::fromSeed(seedOf("#FAF4ED", "#B4637A"));
    EXPECT_FALSE(light.seed().marker);
    // defaultMarker(true) was dropped on the dark seed above but is kept here, so which default
    // seed() compares against depends on how light the background is.
    light.marker = Theme::defaultMarker(true);
    EXPECT_EQ(light.seed().marker, Theme::defaultMarker(true));
}

TEST(Theme, LegibilityRepairIsOnePassInOrder) {
    const Theme base = Theme::tokyoNight();
    // The preset must already pass, and repairing it must return it unchanged; each case below
    // then edits a copy of it.
    ASSERT_TRUE(base.isLegible());
    EXPECT_EQ(base.legibilized(), base);

    struct Case {
        const char* name;
        void (*edit)(Theme&);
        bool legible;
        void (*check)(const Theme& before, const Theme& after);
    };
    const Case cases[] = {
        {"text like background", [](Theme& t) { t.text = t.background.blended(Color::white(), 0.05); }, false,
         [](const Theme&, const Theme& a) {
             // Text too close to the background is replaced by white on this dark preset, while
             // textSecondary keeps the preset value.
             EXPECT_EQ(a.text, Color::white());
             EXPECT_EQ(a.textSecondary, Theme::tokyoNight().textSecondary);
         }},
        {"accent text unreadable", [](Theme& t) { t.accentText = Color::white(); }, false,
         [](const Theme&, const Theme& a) { EXPECT_EQ(a.accentText, Color::black()); }},
        {"accent equals background", [](Theme& t) { t.accent = t.background; }, false,
         [](const Theme& b, const Theme& a) {
             // An accent lost in the background is moved halfway toward white, or halfway toward
             // black on the white background of the next case, and accentText is then recomputed
             // from the new accent.
             EXPECT_EQ(a.accent, b.background.blended(Color::white(), 0.5));
             EXPECT_EQ(a.accentText, Theme::selectionText(a.accent));
         }},
        {"accent equals light background",
         [](Theme& t) {
             t.background = Color::white();
             t.accent = Color::white();
             t.text = Color::black();
             t.textSecondary = Color::black();
         },
         false,
         [](const Theme&, const Theme& a) {
             EXPECT_EQ(a.accent, Color::white().blended(Color::black(), 0.5));
             EXPECT_EQ(a.accentText, Theme::selectionText(a.accent));
         }},
        {"faint secondary text only", [](Theme& t) { t.textSecondary = t.background.blended(t.text, 0.2); },
         true,
         [](const Theme& b, const Theme& a) {
             // Although isLegible() passes, the repair still rewrites a faint textSecondary as
             // text mixed 0.35 toward the background, which is why the loop's inequality check
             // holds for this case too.
             EXPECT_EQ(a.textSecondary, b.text.blended(b.background, 0.35));
         }},
        {"secondary follows repaired text",
         [](Theme& t) {
             t.text = t.background;
             t.textSecondary = t.background;
         },
         false,
         [](const Theme& b, const Theme& a) {
             // Secondary text is rebuilt from the already repaired white text rather than from the
             // broken one, so text is repaired before textSecondary within the single pass.
             EXPECT_EQ(a.textSecondary, Color::white().blended(b.background, 0.35));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Theme before = base;
        c.edit(before);
        EXPECT_EQ(before.isLegible(), c.legible);
        Theme after = before.legibilized();
        c.check(before, after);
        // Never touched by the repair.
        EXPECT_EQ(after.background, before.background);
        EXPECT_EQ(after.backgroundSecondary, before.backgroundSecondary);
        EXPECT_EQ(after.accentEnd, before.accentEnd);
        EXPECT_EQ(after.border, before.border);
        EXPECT_EQ(after.marker, before.marker);
        // Each case must change something, so an edit the repair ignored would fail here.
        EXPECT_NE(after, before);
    }
}

} // namespace
