#include "core/theming/ResolvedTheme.h"

#include "core/theming/SystemPalette.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ovrik {

namespace {

constexpr double minimumTextContrast = 4.5;

// `ink` moved by twentieths toward white or black, whichever the first surface's own ink is,
// until it reads at the least text contrast on each of `surfaces` (opaque colours); unchanged
// when it already does.
Color readableOn(const Color& ink, const std::vector<Color>& surfaces) {
    auto reads = [&](const Color& c) {
        return std::all_of(surfaces.begin(), surfaces.end(),
                           [&](const Color& s) { return c.contrastRatio(s) >= minimumTextContrast; });
    };
    if (surfaces.empty() || reads(ink))
        return ink;
    const Color& under = surfaces.front();
    const Color toward = under.contrastRatio(Color::white()) >= under.contrastRatio(Color::black())
                             ? Color::white()
                             : Color::black();
    for (int step = 1; step < 20; ++step) {
        const Color c = ink.blended(toward, step / 20.0);
        if (reads(c))
            return c;
    }
    return toward;
}

// `under` with white at `opacity` laid over it in the plus-lighter blend: each component raised
// by the opacity, up to 1.
Color plusLighterWhite(const Color& under, double opacity) {
    const auto c = under.components();
    auto up = [opacity](double v) { return std::min(1.0, v + opacity); };
    return Color::srgb(up(c.red), up(c.green), up(c.blue));
}

// `ink` at `opacity` over each of `surfaces` (opaque) reads at the least text contrast.
bool readsOver(const Color& ink, double opacity, const std::vector<Color>& surfaces) {
    return std::all_of(surfaces.begin(), surfaces.end(), [&](const Color& s) {
        return s.blended(ink, opacity).contrastRatio(s) >= minimumTextContrast;
    });
}

// A colour the screen shows as it is: its components rounded to whole bytes. A repaired colour
// that reads only before rounding would not read as drawn.
Color onScreen(const Color& c) {
    const auto b = c.sRGBBytes();
    return Color::fromBytes(b[0], b[1], b[2]);
}

// `end` as it is when `ink` reads on it, bare and under `specular` white; else moved toward
// `toward` by the least fraction, in hundredths, at which it does. With that fraction.
std::pair<Color, double> readableEnd(const Color& end, const Color& toward, const Color& ink,
                                     double specular) {
    if (readsOver(ink, 1, {end, plusLighterWhite(end, specular)}))
        return {end, 0};
    for (int step = 1; step < 100; ++step) {
        const Color c = onScreen(end.blended(toward, step / 100.0));
        if (readsOver(ink, 1, {c, plusLighterWhite(c, specular)}))
            return {c, step / 100.0};
    }
    return {toward, 1};
}

} // namespace

bool ResolvedTheme::showsThroughBacking() const {
    return translucent || transparency > 0.001;
}

double ResolvedTheme::cardFillOpacity() const {
    return std::clamp((translucent ? 0.62 : 1.0) - transparency, 0.25, 1.0);
}

LinearGradient ResolvedTheme::cardGradient() const {
    return LinearGradient::evenlySpaced({cardTop, cardBottom}, UnitPoint::topLeading(),
                                        UnitPoint::bottomTrailing());
}

LinearGradient ResolvedTheme::borderGradient() const {
    return LinearGradient::evenlySpaced({border.withOpacity(0.9), border.withOpacity(0.5)}, UnitPoint::top(),
                                        UnitPoint::bottom());
}

LinearGradient ResolvedTheme::selectionGradient() const {
    return LinearGradient::evenlySpaced({accent, accentEnd}, UnitPoint::topLeading(),
                                        UnitPoint::bottomTrailing());
}

Color ResolvedTheme::selectionSlot() const {
    return cardTop.blended(cardTop.relativeLuminance() < 0.5 ? Color::black() : Color::white(), 0.55);
}

LinearGradient ResolvedTheme::selectionSpecular() const {
    return LinearGradient::evenlySpaced(
        {Color::white().withOpacity(0.22), Color::white().withOpacity(0.04), Color::clear()},
        UnitPoint::top(), UnitPoint::bottom());
}

Color ResolvedTheme::selectionInk() const {
    return selectionFilled ? accentText : text;
}

Color ResolvedTheme::selectionInkSecondary() const {
    return selectionFilled ? accentText.withOpacity(selectionInkSecondaryOpacity) : textSecondary;
}

Color ResolvedTheme::matchInk() const {
    if (usesSystemGlass)
        return accent; // the desktop's material is not known here
    return readableOn(accent, {cardTop, cardBottom, selectionSlot()});
}

ResolvedTheme ResolvedTheme::withReadableSecondaryText() const {
    ResolvedTheme r = *this;
    if (usesSystemGlass)
        return r;
    const Color cap = keyCapFill();
    r.textSecondary = readableOn(textSecondary, {cardTop, cardBottom, cardTop.blended(cap, cap.opacity()),
                                                 cardBottom.blended(cap, cap.opacity()), selectionSlot()});
    return r;
}

ResolvedTheme ResolvedTheme::withReadableSelection(const SystemPalette& palette) const {
    ResolvedTheme r = *this;
    if (!selectionFilled)
        return r;
    // The specular is brightest at the selection's top; text spans the row from one end of the
    // gradient to the other.
    const double specular = selectionSpecular().stops.front().color.opacity();
    auto surfaces = [specular](const Color& from, const Color& to) {
        return std::vector<Color>{from, to, plusLighterWhite(from, specular), plusLighterWhite(to, specular)};
    };
    const Color from = palette.resolve(accent), to = palette.resolve(accentEnd);
    const Color ink = palette.resolve(accentText);
    const auto on = surfaces(from, to);
    if (!readsOver(ink, 1, on)) {
        // The ink pushed further from the gradient, toward white or black, no further than it
        // must; else the extreme on the other side.
        double mean = 0;
        for (const Color& s : on)
            mean += s.relativeLuminance() / static_cast<double>(on.size());
        const Color away = ink.relativeLuminance() > mean ? Color::white() : Color::black();
        const Color other = away == Color::white() ? Color::black() : Color::white();
        std::optional<Color> moved;
        for (int step = 1; step <= 20 && !moved; ++step)
            if (const Color c = onScreen(ink.blended(away, step / 20.0)); readsOver(c, 1, on))
                moved = c;
        if (!moved && readsOver(other, 1, on))
            moved = other;
        if (moved) {
            r.accentText = *moved;
        } else {
            // No ink reads on both ends: white with the ends darkened, or black with them
            // lightened, whichever moves them less; a tie keeps the side the ink was on.
            const auto darkFrom = readableEnd(from, Color::black(), Color::white(), specular),
                       darkTo = readableEnd(to, Color::black(), Color::white(), specular),
                       lightFrom = readableEnd(from, Color::white(), Color::black(), specular),
                       lightTo = readableEnd(to, Color::white(), Color::black(), specular);
            const double toWhite = darkFrom.second + darkTo.second,
                         toBlack = lightFrom.second + lightTo.second;
            const bool white = toWhite < toBlack || (toWhite == toBlack && ink.relativeLuminance() >= 0.5);
            const Color newInk = white ? Color::white() : Color::black();
            const auto& [newFrom, fromShift] = white ? darkFrom : lightFrom;
            const auto& [newTo, toShift] = white ? darkTo : lightTo;
            if (fromShift > 0)
                r.accent = newFrom;
            if (toShift > 0)
                r.accentEnd = newTo;
            r.accentText = newInk;
        }
    }
    const auto drawnOn = surfaces(palette.resolve(r.accent), palette.resolve(r.accentEnd));
    const Color drawnInk = palette.resolve(r.accentText);
    r.selectionInkSecondaryOpacity = 1;
    for (int step = 0; step < 4; ++step)
        if (const double opacity = 0.8 + step * 0.05; readsOver(drawnInk, opacity, drawnOn)) {
            r.selectionInkSecondaryOpacity = opacity;
            break;
        }
    return r;
}

ResolvedTheme ResolvedTheme::adjustedForAccessibility(bool reduceTransparency, bool increaseContrast) const {
    ResolvedTheme r = *this;
    if (reduceTransparency) {
        r.translucent = false;
        r.transparency = 0;
    }
    if (increaseContrast)
        r.borderWidth = std::max(1.0, r.borderWidth) + 1;
    return r;
}

SelectionBackground ResolvedTheme::selectionBackground(double cornerRadius) const {
    SelectionBackground s;
    s.cornerRadius = cornerRadius;
    if (selectionFilled) {
        s.fill = selectionGradient();
        s.specular = selectionSpecular();
    } else {
        double lineWidth = std::max(0.2 * cornerRadius, 2.0);
        s.slot = selectionSlot();
        s.stroke = SelectionBackground::Stroke{selectionGradient(), lineWidth, lineWidth / 2, 10};
    }
    if (selectionGlow)
        s.shadows = {SelectionBackground::Shadow{accent.withOpacity(0.45), 0.9 * cornerRadius},
                     SelectionBackground::Shadow{accentEnd.withOpacity(0.3), 1.7 * cornerRadius}};
    else
        s.shadows = {SelectionBackground::Shadow{Color::clear(), 0},
                     SelectionBackground::Shadow{Color::clear(), 0}};
    return s;
}

} // namespace ovrik
