#include "core/theming/ResolvedTheme.h"

#include <algorithm>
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
    return selectionFilled ? accentText.withOpacity(0.8) : textSecondary;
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
