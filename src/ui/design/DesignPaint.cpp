#include "ui/design/DesignPaint.h"

#include "core/theming/DesignSystem.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace ovrik {

QBrush DesignPaint::brush(const LinearGradient& gradient, const QRectF& rect, double opacity) {
    auto at = [&](UnitPoint p) {
        return QPointF(rect.left() + p.x * rect.width(), rect.top() + p.y * rect.height());
    };
    QLinearGradient g(at(gradient.start), at(gradient.end));
    for (const auto& stop : gradient.stops)
        g.setColorAt(stop.location, toQColor(stop.color.withOpacity(opacity)));
    return QBrush(g);
}

QBrush DesignPaint::visibleBrush(const LinearGradient& gradient, const QRectF& rect) {
    auto at = [&](UnitPoint p) {
        return QPointF(rect.left() + p.x * rect.width(), rect.top() + p.y * rect.height());
    };
    QLinearGradient g(at(gradient.start), at(gradient.end));
    for (const auto& stop : gradient.stops)
        g.setColorAt(stop.location, TextStyles::visible(toQColor(stop.color)));
    return QBrush(g);
}

LinearGradient DesignPaint::derived(const Color& color) {
    return LinearGradient::evenlySpaced(
        {color.blended(Color::white(), 0.18).withOpacity(color.opacity()), color}, UnitPoint::top(),
        UnitPoint::bottom());
}

QPainterPath DesignPaint::roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void DesignPaint::shadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double blur,
                         double offsetY) {
    if (color.alpha() == 0)
        return;
    // Concentric outlines fading outwards approximate a blur of the shape.
    const int steps = std::max(1, static_cast<int>(std::ceil(blur * 2)));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.translate(0, offsetY);
    for (int i = steps; i >= 1; --i) {
        const double grow = blur * i / steps;
        QColor c = color;
        c.setAlphaF(color.alphaF() / (steps + 1) * 1.6f);
        QPainterPathStroker stroker;
        stroker.setWidth(grow * 2);
        stroker.setJoinStyle(Qt::RoundJoin);
        painter.setBrush(c);
        painter.drawPath(stroker.createStroke(shape).united(shape));
    }
    painter.restore();
}

void DesignPaint::cardSurface(QPainter& painter, const QRectF& rect, double cornerRadius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(DesignSystem::Colors::fill()));
    painter.drawPath(roundedRect(rect, cornerRadius));
    painter.restore();
}

bool DesignPaint::showsFocus(const QWidget& control) {
    const QWidget* window = control.window();
    return control.hasFocus() && window && window->testAttribute(Qt::WA_KeyboardFocusChange);
}

void DesignPaint::focusRing(QPainter& painter, const QPainterPath& shape, double width) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A band of the window's colour under the ring keeps it apart from any fill it crosses: the
    // control gradient of an active switch or button is the ring's own hue.
    const QColor halo = QGuiApplication::palette().color(QPalette::Window);
    painter.setPen(QPen(halo, width + 2));
    painter.drawPath(shape);
    // The control colour, lightened or darkened until it stands out from the window and a card,
    // and from the edge it is drawn over: a control's own edge (a style's bevel and light lines, a
    // default button's outline) lies between its face and its text.
    const QPalette palette = QGuiApplication::palette();
    const QColor face = palette.color(QPalette::Button), text = palette.color(QPalette::ButtonText);
    const QColor edge =
        QColor::fromRgbF(face.redF() * 0.7f + text.redF() * 0.3f, face.greenF() * 0.7f + text.greenF() * 0.3f,
                         face.blueF() * 0.7f + text.blueF() * 0.3f);
    const QColor ring = TextStyles::readableOver(toQColor(DesignSystem::Gradients::controlSolid()),
                                                 {halo, TextStyles::cardBackground()});
    painter.setPen(QPen(TextStyles::visibleOver(ring, {edge}), width));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace ovrik
