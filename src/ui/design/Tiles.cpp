/*
 * Draws two kinds of square tile. AccentTile uses a gradient derived from a tint with a white
 * symbol on it, and BrandTile uses a given gradient with the nested-windows glyph. Each widget
 * fixes its size from outerSide and sends paintEvent to its static paint. Other code can call that
 * paint with any painter and origin. Each paint saves the painter, draws the shadow, fills the
 * rounded shape, draws the glyph in white, and restores the painter.
 */
#include "ui/design/Tiles.h"

#include "core/design/DesignMetrics.h"
#include "core/theming/DesignSystem.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/NestedWindowsGlyph.h"
#include "ui/design/ThemeColor.h"

#include <QPainter>

#include <cmath>

namespace ovrik {

namespace {

// Room for the shadow below and around the tile.
int outerSide(double size) {
    // The tile plus a 10% margin on each side and 4% more. For size 30: 30 + 6 + 1.2 = 37.2,
    // rounded up to 38.
    return static_cast<int>(std::ceil(size + size * 0.1 * 2 + size * 0.04));
}
QPointF tileOrigin(double size) {
    // The tile sits inset by the 10% margin, so a 30-pixel tile starts at (3, 3).
    return QPointF(size * 0.1, size * 0.1);
}

QPainterPath tileShape(QPointF origin, double size, double radius) {
    return DesignPaint::roundedRect(QRectF(origin, QSizeF(size, size)), radius);
}

} // namespace

AccentTile::AccentTile(QString symbol, Color tint, double size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), tint_(tint), size_(size) {
    setFixedSize(sizeHint());
    setAccessibleName({}); // decoration only
}

QSize AccentTile::sizeHint() const {
    return QSize(outerSide(size_), outerSide(size_));
}

void AccentTile::paint(QPainter& painter, QPointF origin, const QString& symbol, const Color& tint,
                       double size) {
    const auto m = DesignMetrics::accentTile(size);
    const QPainterPath shape = tileShape(origin, size, m.cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow is drawn before the fill, so the fill covers the shadow under the shape and it
    // shows only around it.
    DesignPaint::shadow(painter, shape, toQColor(tint.withOpacity(m.shadowOpacity)), m.shadowRadius,
                        m.shadowOffsetY);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::brush(DesignPaint::derived(tint), shape.boundingRect()));
    painter.drawPath(shape);
    // The symbol on whole pixels of the screen: drawn between them it would be smeared over two.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPointF offset = painter.transform().map(QPointF(0, 0));
    // Rounds a coordinate to the nearest device pixel. At ratio 1, 10.5 becomes 11; at ratio 2,
    // 10.5 is already whole (21 device pixels) and stays.
    auto snap = [dpr](double v) { return std::round(v * dpr) / dpr; };
    const double glyph = snap(size * 0.5);
    // The painter's translation is added before snapping and removed after, so the snap lands on
    // screen pixels, not on the painter's local coordinates. For size 30 at origin (3, 3), the
    // glyph is 15 and its left edge is 3 + 7.5 = 10.5 before snapping.
    const double left = snap(offset.x() + origin.x() + (size - glyph) / 2) - offset.x();
    const double top = snap(offset.y() + origin.y() + (size - glyph) / 2) - offset.y();
    SymbolCatalog::paint(painter, symbol, QRectF(left, top, glyph, glyph), Qt::white);
    painter.restore();
}

void AccentTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, tileOrigin(size_), symbol_, tint_, size_);
}

BrandTile::BrandTile(double size, QWidget* parent)
    : BrandTile(size, DesignSystem::Gradients::brand(), DesignSystem::Colors::warning(), parent) {}

BrandTile::BrandTile(double size, LinearGradient fill, Color shadowColor, QWidget* parent)
    : QWidget(parent), size_(size), fill_(std::move(fill)), shadowColor_(shadowColor) {
    setFixedSize(sizeHint());
}

QSize BrandTile::sizeHint() const {
    return QSize(outerSide(size_), outerSide(size_));
}

void BrandTile::setFill(LinearGradient fill) {
    fill_ = std::move(fill);
    // The new fill shows only after the repaint that update schedules.
    update();
}

void BrandTile::paint(QPainter& painter, QPointF origin, double size, const LinearGradient& fill,
                      const Color& shadowColor) {
    const auto m = DesignMetrics::brandTile(size);
    const QPainterPath shape = tileShape(origin, size, m.cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    DesignPaint::shadow(painter, shape, toQColor(shadowColor.withOpacity(m.shadowOpacity)), m.shadowRadius,
                        m.shadowOffsetY);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::brush(fill, shape.boundingRect()));
    painter.drawPath(shape);
    // The glyph is 56% of the tile wide and 50% tall, centred, and placed without the pixel
    // snapping that the accent symbol gets.
    const QSizeF glyph(size * 0.56, size * 0.5);
    NestedWindowsGlyph::paint(
        painter,
        QRectF(QPointF(origin.x() + (size - glyph.width()) / 2, origin.y() + (size - glyph.height()) / 2),
               glyph),
        Qt::white);
    painter.restore();
}

void BrandTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, tileOrigin(size_), size_, fill_, shadowColor_);
}

} // namespace ovrik
