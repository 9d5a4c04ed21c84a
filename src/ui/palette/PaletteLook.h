#pragma once

#include "core/config/Appearance.h"
#include "core/theming/ResolvedTheme.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QRectF>

namespace ovrik {

// The resolved theme of the palette's appearance, adjusted for the desktop's accessibility
// settings, with the colours the view paints with in the toolkit's form.
struct PaletteLook {
    ResolvedTheme theme;
    QColor cardTop, cardBottom, border, accent, accentEnd, accentText, text, textSecondary;
    QColor selectionInk, selectionInkSecondary;

    static PaletteLook from(const Appearance& appearance, bool reduceTransparency, bool increaseContrast);
    double borderWidth() const { return theme.borderWidth; }
    bool selectionFilled() const { return theme.selectionFilled; }
};

QColor toQColor(const Color& color);
// A gradient laid over a rectangle by its unit points.
QBrush gradientBrush(const LinearGradient& gradient, const QRectF& over);

// The system font at a size in device-independent pixels (the view's sizes are given in points
// of a 72-dpi screen), in a weight.
QFont paletteFont(double pixels, QFont::Weight weight = QFont::Normal);

} // namespace ovrik
