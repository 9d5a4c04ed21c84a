#pragma once

#include "core/config/Appearance.h"
#include "core/theming/ResolvedTheme.h"
#include "core/theming/SystemPalette.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QRectF>

namespace ovrik {

// What the palette is drawn with: the resolved theme of its appearance, adjusted for the
// desktop's accessibility settings and for what the screen can show, its system colours fixed in
// the scheme the palette is drawn in, and those colours in the toolkit's form.
struct PaletteLook {
    struct Inputs {
        bool forceScheme = true; // false in previews, which follow their host
        bool opaqueOnly = false; // nothing composites the window over what is behind it
        bool reduceTransparency = false;
        bool increaseContrast = false;
    };

    ResolvedTheme theme;
    QColor cardTop, cardBottom, border, accent, accentEnd, accentText, text, textSecondary;
    QColor selectionInk, selectionInkSecondary;
    QColor matchInk;        // the characters a search matched
    bool drawsDark = false; // the scheme the palette ends up in
    bool opaqueOnly = false;
    // How opaque the material under the card is painted, where it is; the text colours are made
    // for it as painted.
    double backingOpacity = 1;

    static PaletteLook from(const Appearance& appearance, const SystemPalette& desktop, Inputs inputs);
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
