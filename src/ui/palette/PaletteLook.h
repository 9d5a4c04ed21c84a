#pragma once

#include "core/config/Appearance.h"

#include <QColor>

namespace ovrik {

// The colours and flags the palette view paints with, worked out from the palette's appearance
// and the desktop's accessibility settings.
struct PaletteLook {
    QColor cardTop, cardBottom, border, accent, accentEnd, accentText, text, textSecondary;
    double borderWidth = 1;
    bool translucent = false, selectionFilled = false, selectionGlow = true;
    double transparency = 0;

    static PaletteLook from(const Appearance& appearance, bool reduceTransparency, bool increaseContrast);

    // (0.62 translucent, else 1) minus the transparency, within 0.25 to 1.
    double cardFillOpacity() const;
    bool showsThroughBacking() const { return translucent || transparency > 0.001; }
    QColor selectionInk() const { return selectionFilled ? accentText : text; }
    QColor selectionInkSecondary() const;
};

} // namespace ovrik

#include <QFont>

namespace ovrik {

// The system font at a size in device-independent pixels (the view's sizes are given in points
// of a 72-dpi screen), in a weight.
QFont paletteFont(double pixels, QFont::Weight weight = QFont::Normal);

} // namespace ovrik
