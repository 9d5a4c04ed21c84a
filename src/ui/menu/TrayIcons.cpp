/*
 * Draws the tray's two icons with a painter on transparent canvases of 18 × 15 points times the
 * scale, with shapes given in bottom-left coordinates and flipped to Qt's top-left ones. `brand()`
 * and `warning()` each build one icon from renderings at scales 1 to 4 on their first call and
 * keep it; the brand's ink is the palette's text colour read at that call. `application()` loads
 * the program's icon from the resources.
 */
#include "ui/menu/TrayIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace ovrik {

namespace {

constexpr double kWidth = 18, kHeight = 15;

// The icons are drawn in coordinates with the origin at the bottom left and y growing upwards.
QRectF fromBottomLeft(double x, double y, double w, double h) {
    // For y 2.4 and height 8.6 the top is 15 − 2.4 − 8.6 = 4.0.
    return QRectF(x, kHeight - y - h, w, h);
}
QPointF fromBottomLeft(double x, double y) {
    return QPointF(x, kHeight - y);
}

QImage canvas(double scale) {
    // Rounded up for a fractional scale: at 1.5 the height 22.5 becomes 23 pixels.
    QImage image(static_cast<int>(std::ceil(kWidth * scale)), static_cast<int>(std::ceil(kHeight * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // A new image holds no defined pixels until filled.
    image.fill(Qt::transparent);
    return image;
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

QIcon iconOf(QImage (*render)(double)) {
    QIcon icon;
    // Four sizes, 18 × 15 to 72 × 60 pixels; the icon picks the one that fits.
    for (double scale : {1.0, 2.0, 3.0, 4.0})
        icon.addPixmap(QPixmap::fromImage(render(scale)));
    return icon;
}

QImage brandAt(double scale) {
    // The panel's text colour: the mark follows a light or dark panel like a template image.
    return TrayIcons::renderBrand(scale, QApplication::palette().color(QPalette::WindowText));
}

} // namespace

QImage TrayIcons::renderBrand(double scale, const QColor& ink) {
    QImage image = canvas(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates and pen widths below are in points.
    p.scale(scale, scale);
    p.setPen(QPen(ink, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(fromBottomLeft(2.2, 2.4, 10.4, 8.6), 2.4));
    // The gap erases the back card's outline around the front card.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // This rectangle is 1.1 points larger on each side than the front card below (5.5 against 6.6,
    // 11.4 against 9.2 wide), leaving a transparent ring of that width.
    p.drawPath(rounded(fromBottomLeft(5.5, 3.3, 11.4, 10.4), 3.1));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(ink);
    p.drawPath(rounded(fromBottomLeft(6.6, 4.4, 9.2, 8.2), 2.4));
    return image;
}

QImage TrayIcons::renderWarning(double scale) {
    QImage image = canvas(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const QColor orange = QColor::fromRgbF(1.0f, 0.64f, 0.05f, 1.0f);
    QPainterPath triangle;
    triangle.moveTo(fromBottomLeft(9.0, 13.3));
    triangle.lineTo(fromBottomLeft(15.7, 2.7));
    triangle.lineTo(fromBottomLeft(2.3, 2.7));
    triangle.closeSubpath();
    // The wide round pen rounds the triangle's corners; stroke and fill share the colour.
    p.setPen(QPen(orange, 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(orange);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(rounded(fromBottomLeft(8.1, 6.0, 1.8, 3.7), 0.9));
    p.drawEllipse(fromBottomLeft(8.0, 3.4, 2.0, 2.0));
    return image;
}

const QIcon& TrayIcons::brand() {
    // Evaluated once; a palette change later does not redraw it.
    static const QIcon icon = [] {
        QIcon i = iconOf(&brandAt);
        i.setIsMask(true);
        return i;
    }();
    return icon;
}

QIcon TrayIcons::application() {
    return QIcon(QStringLiteral(":/app/ovrik.svg"));
}

const QIcon& TrayIcons::warning() {
    // Not a mask, so the panel keeps its orange.
    static const QIcon icon = iconOf(&TrayIcons::renderWarning);
    return icon;
}

} // namespace ovrik
