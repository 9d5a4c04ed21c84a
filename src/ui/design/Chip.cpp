/*
 * Lays out and draws the capsule label from one set of numbers: metrics() derives padding, gap,
 * symbol side and text extent from the fonts at the given scale, measure() sums them into the
 * capsule's size, and paint() places symbol and text within that same size, so the widget's size
 * hint and its drawing agree. Colours come from a Palette, which the widget reads from the current
 * system colours on each paint.
 */
#include "ui/design/Chip.h"

#include "ui/SymbolCatalog.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ovrik {

namespace {

struct Metrics {
    // Padding applies on each side; spacing and icon are zero when there is no symbol, so a
    // text-only chip has no gap.
    double padH, padV, spacing, icon, textWidth, textHeight;
};

Metrics metrics(const QString& text, const std::optional<QString>& systemImage, double k) {
    QFontMetricsF fm(Chip::textFont(k));
    return {6 * k,
            2 * k,
            systemImage ? 4 * k : 0.0,
            systemImage ? QFontMetricsF(Chip::iconFont(k)).height() : 0.0,
            fm.horizontalAdvance(text),
            fm.height()};
}

} // namespace

Chip::Palette Chip::Palette::current() {
    return {toQColor(Color::system(SystemColor::secondaryText)), toQColor(Color::system(SystemColor::accent)),
            toQColor(Color::system(SystemColor::orange))};
}

Chip::Chip(QString text, std::optional<QString> systemImage, Style style, double scale, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), systemImage_(std::move(systemImage)), style_(style),
      scale_(scale) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

QFont Chip::textFont(double scale) {
    return TextStyles::system(11.5 * scale, QFont::Medium);
}
QFont Chip::iconFont(double scale) {
    return TextStyles::system(10 * scale, QFont::DemiBold);
}

QSizeF Chip::measure(const QString& text, const std::optional<QString>& systemImage, double scale) {
    const Metrics m = metrics(text, systemImage, scale);
    // At scale 1 without a symbol, text 40 wide and 15 high gives 6+6+40 = 52 by 2+2+15 = 19; with
    // a symbol the height follows the taller of symbol and text.
    return {m.padH * 2 + m.icon + m.spacing + m.textWidth, m.padV * 2 + std::max(m.icon, m.textHeight)};
}

QColor Chip::foreground(Style style, const Palette& palette) {
    switch (style) {
    case Style::accent:
        return palette.accent;
    case Style::warning:
        return palette.warning;
    case Style::neutral:
        break;
    }
    return palette.secondary;
}

QColor Chip::fill(Style style, const Palette& palette) {
    QColor c = style == Style::neutral  ? palette.secondary
               : style == Style::accent ? palette.accent
                                        : palette.warning;
    // The fill is the ink colour made faint by multiplying its alpha: an opaque accent becomes
    // 0.18 alpha, the secondary and warning colours 0.15.
    c.setAlphaF(c.alphaF() * (style == Style::accent ? 0.18f : 0.15f));
    return c;
}

void Chip::paint(QPainter& painter, QPointF origin, const QString& text,
                 const std::optional<QString>& systemImage, Style style, double scale,
                 const Palette& palette) {
    const Metrics m = metrics(text, systemImage, scale);
    const QRectF rect(origin, measure(text, systemImage, scale));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // A corner radius of half the height makes both ends full semicircles whatever the width.
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, fill(style, palette));
    const QColor ink = foreground(style, palette);
    double x = rect.left() + m.padH;
    if (systemImage) {
        // The symbol's square is centred vertically in the capsule and tinted with the same ink as
        // the text.
        SymbolCatalog::paint(painter, *systemImage, QRectF(x, rect.center().y() - m.icon / 2, m.icon, m.icon),
                             ink);
        x += m.icon + m.spacing;
    }
    painter.setFont(textFont(scale));
    painter.setPen(ink);
    painter.drawText(QRectF(x, rect.top(), m.textWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
    painter.restore();
}

QSize Chip::sizeHint() const {
    const QSizeF s = measure(text_, systemImage_, scale_);
    // Rounded up so the widget is never narrower than the capsule it paints: 52.3 becomes 53.
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The palette is read on every paint, so a change of the desktop's look shows at the next
    // repaint.
    paint(p, QPointF(0, 0), text_, systemImage_, style_, scale_, Palette::current());
}

} // namespace ovrik
