#pragma once

#include "core/theming/Color.h"
#include "core/theming/LinearGradient.h"

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

namespace ovrik {

// Painting helpers shared by the design kit's views.
struct DesignPaint {
    static QBrush brush(const LinearGradient& gradient, const QRectF& rect, double opacity = 1);
    // `gradient` as the fill of a part a user must see (an active switch's track, a slider's filled
    // track, a count's bar): each colour moved as far as it must be to stand out at 3:1 from the
    // window and a card.
    static QBrush visibleBrush(const LinearGradient& gradient, const QRectF& rect);
    // The gradient the kit derives from a single colour: lighter at the top, the colour itself at
    // the bottom.
    static LinearGradient derived(const Color& color);
    static QPainterPath roundedRect(const QRectF& rect, double radius);
    // A soft shadow of `shape` in `color`, `blur` points wide, moved down by `offsetY`.
    static void shadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double blur,
                       double offsetY);
    // The background of settings cards: the neutral fill behind a rounded rectangle.
    static void cardSurface(QPainter& painter, const QRectF& rect, double cornerRadius = 12);
    // Whether `control` shows a focus ring: it has the focus, and the focus moved by keyboard
    // (Tab), not by a click.
    static bool showsFocus(const QWidget& control);
    // The ring around `shape` that marks the control the keyboard acts on, `width` points wide,
    // in the kit's control colour; drawn over the shape's edge, inside the control's bounds.
    static void focusRing(QPainter& painter, const QPainterPath& shape, double width = 2);
};

} // namespace ovrik
