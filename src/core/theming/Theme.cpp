/*
 * Derives full themes from seeds and repairs themes that read poorly, using Color's contrast
 * ratios. fromSeed builds the nine colours by blending the background, an ink of white or black,
 * and the accent. seed() goes the other way, keeping a marker or gradient end only when it differs
 * from the derived one. legibilized patches just the colours that fail the thresholds below.
 */
#include "core/theming/Theme.h"

namespace ovrik {

namespace {

// Text and selection text need 4.5:1, secondary text 3:1 (tested only by legibilized), and the
// accent 1.5:1 against the background.
constexpr double minimumTextContrast = 4.5;
constexpr double minimumSecondaryContrast = 3.0;
constexpr double minimumAccentContrast = 1.5;

bool isDark(const Color& background) {
    // A luminance of exactly 0.5 counts as light.
    return background.relativeLuminance() < 0.5;
}

// White unless black contrasts more; a tie stays white.
Color inkFor(const Color& background) {
    return background.contrastRatio(Color::white()) >= background.contrastRatio(Color::black())
               ? Color::white()
               : Color::black();
}

} // namespace

// White wins whenever it reaches 4.5:1, even if black contrasts more; below that, the one with
// more contrast wins, white on a tie.
Color Theme::selectionText(const Color& on) {
    double white = on.contrastRatio(Color::white());
    if (white >= minimumTextContrast)
        return Color::white();
    return white >= on.contrastRatio(Color::black()) ? Color::white() : Color::black();
}

Color Theme::defaultMarker(bool darkBackground) {
    return *Color::fromHex(darkBackground ? "#34D399" : "#0E9F6E");
}

Color Theme::defaultAccentEnd(const Color& accent) {
    return accent.hueRotated(32).blended(Color::white(), 0.16);
}

Theme Theme::fromSeed(const ThemeSeed& seed) {
    const Color& bg = seed.background;
    bool dark = isDark(bg);
    Color ink = inkFor(bg);
    Theme t;
    t.background = bg;
    // The gradient bottom is blended 0.28 toward black on a dark background and toward white on a
    // light one.
    t.backgroundSecondary = bg.blended(dark ? Color::black() : Color::white(), 0.28);
    t.accent = seed.accent;
    t.accentEnd = seed.accentEnd ? *seed.accentEnd : defaultAccentEnd(seed.accent);
    t.accentText = selectionText(seed.accent);
    // Text is the ink blended 0.06 with the background, and secondary text is that text blended a
    // further 0.4 with the background.
    t.text = ink.blended(bg, 0.06);
    t.textSecondary = t.text.blended(bg, 0.4);
    t.border = bg.blended(ink, 0.2);
    t.marker = seed.marker ? *seed.marker : defaultMarker(dark);
    t.borderWidth = seed.borderWidth;
    t.translucent = seed.translucent;
    t.selectionFilled = seed.selectionFilled;
    t.selectionGlow = seed.selectionGlow;
    return t;
}

ThemeSeed Theme::seed() const {
    ThemeSeed s;
    s.background = background;
    s.accent = accent;
    s.translucent = translucent;
    s.borderWidth = borderWidth;
    s.selectionFilled = selectionFilled;
    s.selectionGlow = selectionGlow;
    // Compared as six-digit text: a difference below 8 bits or in opacity does not survive a
    // share code, so it does not make the colour the theme's own.
    if (marker.hexString() != defaultMarker(isDark(background)).hexString())
        s.marker = marker;
    // Same six-digit comparison for the gradient end, against what defaultAccentEnd gives for the
    // current accent.
    if (accentEnd.hexString() != defaultAccentEnd(accent).hexString())
        s.accentEnd = accentEnd;
    return s;
}

// Secondary text is not tested here, so a theme can pass and still have textSecondary replaced by
// legibilized.
bool Theme::isLegible() const {
    return text.contrastRatio(background) >= minimumTextContrast &&
           accentText.contrastRatio(accent) >= minimumTextContrast &&
           accent.contrastRatio(background) >= minimumAccentContrast;
}

// Checks run in order on the copy: secondary text is rebuilt from the possibly repaired text, and
// accent text is recomputed again if the accent moves.
Theme Theme::legibilized() const {
    Theme t = *this;
    if (t.text.contrastRatio(t.background) < minimumTextContrast)
        t.text = inkFor(t.background);
    if (t.accentText.contrastRatio(t.accent) < minimumTextContrast)
        t.accentText = selectionText(t.accent);
    if (t.textSecondary.contrastRatio(t.background) < minimumSecondaryContrast)
        t.textSecondary = t.text.blended(t.background, 0.35);
    if (t.accent.contrastRatio(t.background) < minimumAccentContrast) {
        // The accent is blended halfway toward white on a dark background or toward black on a
        // light one; in one pass the result is not rechecked.
        t.accent = t.accent.blended(isDark(t.background) ? Color::white() : Color::black(), 0.5);
        t.accentText = selectionText(t.accent);
    }
    return t;
}

} // namespace ovrik
