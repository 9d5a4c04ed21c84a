/*
 * Checks ResolvedTheme's derived values on a fixed painted theme. These are card opacity and
 * show-through, the accessibility adjustments, the card, border and selection gradients, the
 * selection inks, the selection-background recipe and the repair of ink on a filled selection.
 * Each test starts from painted() and sets only the fields the case needs. Where a method returns
 * a new theme, the test compares whole themes so that fields outside the case are shown unchanged.
 */
#include "core/theming/ResolvedTheme.h"
#include "core/theming/ColorPrinting.h"
#include "core/theming/SystemPalette.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {

// Builds a theme with fixed colours so that each test varies only the translucency inputs, plus
// whatever fields it sets itself.
ResolvedTheme painted(bool translucent, double transparency) {
    ResolvedTheme r;
    r.cardTop = *Color::fromHex("#1A1B26");
    r.cardBottom = *Color::fromHex("#13131B");
    r.accent = *Color::fromHex("#7AA2F7");
    r.accentEnd = *Color::fromHex("#BB9AF7");
    r.accentText = Color::black();
    r.text = Color::white();
    r.textSecondary = Color::srgb(0.5, 0.5, 0.5);
    r.translucent = translucent;
    r.transparency = transparency;
    return r;
}

TEST(ResolvedTheme, CardFillAndShowThrough) {
    struct Case {
        bool translucent;
        double transparency;
        double fillOpacity;
        bool showsThrough;
    };
    // The worked pairs are: opaque at transparency 0.7 gives a fill of 0.3, translucent at 0 gives
    // 0.62, and translucent at 0.5 gives 0.25. The last two opaque cases fix the show-through
    // boundary between transparency 0.001 and 0.0011, so a fill of 0.999 still counts as solid.
    for (const auto& c :
         {Case{true, 0, 0.62, true}, Case{false, 0.7, 0.3, true}, Case{true, 0.5, 0.25, true},
          Case{false, 0, 1.0, false}, Case{false, 0.001, 0.999, false}, Case{false, 0.0011, 0.9989, true}}) {
        ResolvedTheme r = painted(c.translucent, c.transparency);
        EXPECT_DOUBLE_EQ(r.cardFillOpacity(), c.fillOpacity) << c.translucent << " " << c.transparency;
        EXPECT_EQ(r.showsThroughBacking(), c.showsThrough) << c.translucent << " " << c.transparency;
    }
    // An opaque card that uses system glass still does not show through its backing.
    ResolvedTheme glass = painted(false, 0);
    glass.usesSystemGlass = true;
    EXPECT_FALSE(glass.showsThroughBacking());
}

TEST(ResolvedTheme, AccessibilityAdjustmentsTouchNoColour) {
    struct Case {
        bool reduceTransparency, increaseContrast;
        double width, expectedWidth;
    };
    // Increased contrast widens the border: 0 and 1 both become 2, and 2.5 becomes 3.5. Reduced
    // transparency alone leaves the width alone but forces an opaque card with transparency 0.
    for (const auto& c : {Case{true, false, 1, 1}, Case{false, true, 0, 2}, Case{false, true, 2.5, 3.5},
                          Case{true, true, 1, 2}, Case{false, false, 0, 0}}) {
        ResolvedTheme r = painted(true, 0.5);
        r.usesSystemGlass = true;
        r.borderWidth = c.width;
        ResolvedTheme a = r.adjustedForAccessibility(c.reduceTransparency, c.increaseContrast);
        EXPECT_EQ(a.borderWidth, c.expectedWidth);
        EXPECT_EQ(a.translucent, !c.reduceTransparency);
        EXPECT_EQ(a.transparency, c.reduceTransparency ? 0 : 0.5);
        if (c.reduceTransparency) {
            EXPECT_EQ(a.cardFillOpacity(), 1.0);
        }
        EXPECT_TRUE(a.usesSystemGlass);
        // Copying back the three fields the adjustment may touch and then comparing whole themes
        // proves that no colour or other field changed.
        a.borderWidth = r.borderWidth;
        a.translucent = r.translucent;
        a.transparency = r.transparency;
        EXPECT_EQ(a, r);
    }
}

TEST(ResolvedTheme, GradientsAndInks) {
    ResolvedTheme r = painted(false, 0);
    r.border = Color::srgb(0.2, 0.3, 0.4);
    EXPECT_EQ(r.cardGradient(), (LinearGradient{{{r.cardTop, 0}, {r.cardBottom, 1}}, {0, 0}, {1, 1}}));
    EXPECT_EQ(r.borderGradient(),
              (LinearGradient{
                  {{r.border.withOpacity(0.9), 0}, {r.border.withOpacity(0.5), 1}}, {0.5, 0}, {0.5, 1}}));
    EXPECT_EQ(r.selectionGradient(), (LinearGradient{{{r.accent, 0}, {r.accentEnd, 1}}, {0, 0}, {1, 1}}));
    EXPECT_EQ(r.selectionSpecular(), (LinearGradient{{{Color::white().withOpacity(0.22), 0},
                                                      {Color::white().withOpacity(0.04), 0.5},
                                                      {Color::clear(), 1}},
                                                     {0.5, 0},
                                                     {0.5, 1}}));
    // The slot darkens a dark card top by blending 55% toward black. After the card top becomes
    // light grey (0.9), the same 55% goes toward white instead.
    EXPECT_EQ(r.selectionSlot(), r.cardTop.blended(Color::black(), 0.55));
    r.cardTop = Color::srgb(0.9, 0.9, 0.9);
    EXPECT_EQ(r.selectionSlot(), r.cardTop.blended(Color::white(), 0.55));

    EXPECT_EQ(r.selectionInk(), r.text);
    EXPECT_EQ(r.selectionInkSecondary(), r.textSecondary);
    // A filled selection switches both inks to accentText, which painted() sets to black. The
    // secondary ink is that colour at 0.8 opacity.
    r.selectionFilled = true;
    EXPECT_EQ(r.selectionInk(), Color::black());
    EXPECT_DOUBLE_EQ(r.selectionInkSecondary().opacity(), 0.8);
    EXPECT_EQ(r.selectionInkSecondary().hexString(), "#000000");

    // There is no panel appearance until a preferred scheme is set, and then the scheme is passed
    // through as is.
    EXPECT_FALSE(r.panelAppearance());
    r.preferredScheme = ColorScheme::light;
    EXPECT_EQ(r.panelAppearance(), ColorScheme::light);
}

TEST(ResolvedTheme, SelectionBackgroundRecipe) {
    struct Case {
        bool filled, glow;
        double radius, lineWidth;
    };
    // The worked stroke widths are: radius 8 gives 2, radius 20 gives 4 and radius 5 gives 2.
    // Filled cases use width 0, which is never checked because filled selections have no stroke.
    for (const auto& c : {Case{false, true, 8, 2}, Case{false, false, 20, 4}, Case{false, true, 5, 2},
                          Case{true, true, 10, 0}, Case{true, false, 10, 0}}) {
        ResolvedTheme r = painted(false, 0);
        r.selectionFilled = c.filled;
        r.selectionGlow = c.glow;
        SelectionBackground s = r.selectionBackground(c.radius);
        EXPECT_EQ(s.cornerRadius, c.radius);
        if (c.filled) {
            EXPECT_EQ(s.fill, r.selectionGradient());
            EXPECT_EQ(s.specular, r.selectionSpecular());
            EXPECT_FALSE(s.slot);
            EXPECT_FALSE(s.stroke);
        } else {
            EXPECT_FALSE(s.fill);
            EXPECT_FALSE(s.specular);
            EXPECT_EQ(s.slot, r.selectionSlot());
            ASSERT_TRUE(s.stroke);
            EXPECT_EQ(s.stroke->lineWidth, c.lineWidth);
            // The stroke is inset by half its width, which keeps the whole line inside the rounded
            // rectangle.
            EXPECT_EQ(s.stroke->inset, c.lineWidth / 2);
            EXPECT_EQ(s.stroke->miterLimit, 10);
            EXPECT_EQ(s.stroke->gradient, r.selectionGradient());
        }
        // Glow adds two shadows that scale with the corner radius. The first is the accent at 0.45
        // opacity with a blur of 0.9×radius. The second is accentEnd at 0.3 with 1.7×radius.
        if (c.glow) {
            EXPECT_EQ(s.shadows[0],
                      (SelectionBackground::Shadow{r.accent.withOpacity(0.45), 0.9 * c.radius}));
            EXPECT_EQ(s.shadows[1],
                      (SelectionBackground::Shadow{r.accentEnd.withOpacity(0.3), 1.7 * c.radius}));
        } else {
            // Without glow, every shadow slot is still present but cleared to a transparent colour
            // with no radius.
            for (const auto& shadow : s.shadows)
                EXPECT_EQ(shadow, (SelectionBackground::Shadow{Color::clear(), 0}));
        }
    }
}

TEST(ResolvedTheme, TextOnAFilledSelectionIsRepairedByItsInkBeforeItsGradient) {
    // The gradient's ends and the ink; what the repair may change of them.
    struct Case {
        const char* what;
        bool filled;
        Color accent, accentEnd, ink;
        enum { nothing, inkLighter, inkBlack } expected;
    };
    // The two colour pairs give a dark gradient (navy to violet) and a light one (sand to cream).
    // These are the ends the ink must read against.
    const Color navy = Color::srgb(0.1, 0.1, 0.3), violet = Color::srgb(0.15, 0.1, 0.35);
    const Color sand = Color::srgb(0.9, 0.8, 0.3), cream = Color::srgb(0.95, 0.9, 0.5);
    for (const auto& c : {
             Case{"an outlined selection draws no text on the gradient", false, sand, cream, Color::white(),
                  Case::nothing},
             Case{"white reads on a dark gradient", true, navy, violet, Color::white(), Case::nothing},
             Case{"a pale grey is made paler, not white", true, navy, violet, Color::srgb(0.75, 0.75, 0.75),
                  Case::inkLighter},
             Case{"white on a light gradient turns black", true, sand, cream, Color::white(), Case::inkBlack},
         }) {
        SCOPED_TRACE(c.what);
        ResolvedTheme r = painted(false, 0);
        r.selectionFilled = c.filled;
        r.accent = c.accent;
        r.accentEnd = c.accentEnd;
        r.accentText = c.ink;
        // The repair may change only accentText. The gradient ends are checked unchanged for every
        // case, and an outlined selection leaves the whole theme equal.
        const ResolvedTheme repaired = r.withReadableSelection(SystemPalette());
        EXPECT_EQ(repaired.accent, r.accent);
        EXPECT_EQ(repaired.accentEnd, r.accentEnd);
        switch (c.expected) {
        case Case::nothing:
            EXPECT_EQ(repaired, r);
            break;
        case Case::inkLighter:
            EXPECT_GT(repaired.accentText.relativeLuminance(), c.ink.relativeLuminance());
            EXPECT_LT(repaired.accentText.relativeLuminance(), 0.9);
            break;
        case Case::inkBlack:
            EXPECT_EQ(repaired.accentText, Color::black());
            break;
        }
        // The overlays repair again in the look they draw in: a repaired theme stays as it is.
        EXPECT_EQ(repaired.withReadableSelection(SystemPalette()), repaired);
    }
}

} // namespace
