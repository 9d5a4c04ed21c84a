#include "core/theming/ResolvedTheme.h"

#include <algorithm>

namespace ovrik {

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
