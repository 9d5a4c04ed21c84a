/*
 * Paints the mark into an offscreen image at the target's pixel ratio, then draws that image over
 * the frame. The margin is cleared inside the image, so it erases only the outlined back window
 * and leaves whatever is under the frame visible.
 */
#include "ui/design/NestedWindowsGlyph.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ovrik {

NestedWindowsGlyph::NestedWindowsGlyph(QColor ink, QWidget* parent) : QWidget(parent), ink_(ink) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void NestedWindowsGlyph::paint(QPainter& painter, const QRectF& frame, const QColor& ink) {
    if (frame.isEmpty())
        return;
    // Without a paint device the ratio falls back to 1.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // An 18 × 15 frame at a ratio of 2 gives a 36 × 30 pixel image.
    const QSize pixels(static_cast<int>(std::ceil(frame.width() * dpr)),
                       static_cast<int>(std::ceil(frame.height() * dpr)));
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        // One grid unit in each direction: an 18-wide frame makes ux 1.
        const double ux = frame.width() / 18.0, uy = frame.height() / 15.0;
        auto rect = [&](double x, double y, double w, double h) {
            return QRectF(x * ux, y * uy, w * ux, h * uy);
        };
        auto rounded = [&](const QRectF& r, double units) {
            QPainterPath path;
            path.addRoundedRect(r, units * ux, units * uy);
            return path;
        };
        p.setPen(QPen(ink, 1.4 * ux));
        p.setBrush(Qt::NoBrush);
        p.drawPath(rounded(rect(2.2, 4, 10.4, 8.6), 2.4));
        const QRectF front = rect(6.6, 2.4, 9.2, 8.2);
        // Clear mode erases a band 1.1 units wide around the front window, with a larger corner
        // radius so the band stays even at the corners.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(rounded(front.adjusted(-1.1 * ux, -1.1 * uy, 1.1 * ux, 1.1 * uy), 3.1));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setBrush(ink);
        p.drawPath(rounded(front, 2.4));
    }
    // With the ratio set, drawImage lays the image over the frame's logical size, not its pixel
    // size.
    layer.setDevicePixelRatio(dpr);
    painter.drawImage(frame.topLeft(), layer);
}

void NestedWindowsGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), ink_);
}

} // namespace ovrik
