/*
 * Paints the palette's footer: rounded key caps, each hint's label after its caps, and the count
 * right-aligned at the far end, all under a 1-pixel line in the border colour. capRects lays the
 * caps out left to right from an 18-pixel margin. paintEvent walks the same hint table in the same
 * order and takes those rectangles one by one by a running index, so the two must go through
 * kHints identically. setLook stores the look and scale and fixes the height from sizeHint;
 * setCount only stores the count and repaints.
 */
#include "ui/palette/PaletteFooter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace ovrik {

namespace {

struct Hint {
    QStringList caps;
    QString label;
};

// The order here is the drawing order, with each hint's caps placed before its label.
const Hint kHints[] = {
    {{QStringLiteral("\u2191"), QStringLiteral("\u2193")}, QStringLiteral("Navigate")},
    {{QStringLiteral("Enter")}, QStringLiteral("Switch")},
    {{QStringLiteral("Esc")}, QStringLiteral("Close")},
};

QFont capFont(double s) {
    QFont f = paletteFont(10 * s, QFont::Medium);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// A cap is its text's line height plus 1.5 scaled pixels above and below.
double capHeight(double s) {
    return QFontMetricsF(capFont(s)).height() + 3 * s;
}

} // namespace

PaletteFooter::PaletteFooter(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaletteFooter::setLook(const PaletteLook& look, double scale) {
    look_ = look;
    scale_ = scale;
    // The height depends only on the scale, so it is fixed here and not left to the layout.
    setFixedHeight(sizeHint().height());
    update();
}

void PaletteFooter::setCount(size_t count) {
    count_ = count;
    update();
}

QSize PaletteFooter::sizeHint() const {
    const double s = scale_;
    // The height is the tallest of the cap, the hint label and the count text, plus 10 scaled
    // pixels above and below; the horizontal policy lets the width grow past the 640 preferred.
    double content = std::max({capHeight(s), QFontMetricsF(paletteFont(10.5 * s, QFont::Medium)).height(),
                               QFontMetricsF(paletteFont(11 * s, QFont::Medium)).height()});
    return QSize(static_cast<int>(640 * s), static_cast<int>(std::ceil(content + 20 * s)));
}

QList<QRectF> PaletteFooter::capRects() const {
    const double s = scale_;
    const double cy = height() / 2.0;
    const QFontMetricsF cm(capFont(s)), lm(paletteFont(10.5 * s, QFont::Medium));
    QList<QRectF> caps;
    double x = 18 * s;
    for (const auto& hint : kHints) {
        for (int k = 0; k < hint.caps.size(); ++k) {
            caps << QRectF(x, cy - capHeight(s) / 2, cm.horizontalAdvance(hint.caps[k]) + 10 * s,
                           capHeight(s));
            // Caps of one hint sit 3 scaled pixels apart, and a 5-pixel gap follows the last cap.
            // E.g. at scale 1, a cap 20 wide at x 18 ends at 38, so the label starts at 43.
            x = caps.back().right() + (k + 1 < hint.caps.size() ? 3 * s : 5 * s);
        }
        // Steps over the label (its advance plus one pixel) and a 14-pixel gap to the next hint.
        // paintEvent places the label 5 pixels past the last cap, which matches the gap added
        // above.
        x += lm.horizontalAdvance(hint.label) + 1 + 14 * s;
    }
    return caps;
}

void PaletteFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = scale_;
    p.fillRect(QRectF(0, 0, width(), 1), look_.border);
    QColor capFill = look_.border;
    // Caps are filled in the border colour at 60% of its own opacity.
    capFill.setAlphaF(capFill.alphaF() * 0.6f);
    const QFont cf = capFont(s), lf = paletteFont(10.5 * s, QFont::Medium);
    const QFontMetricsF lm(lf);
    const QList<QRectF> caps = capRects();
    qsizetype next = 0;
    for (const auto& hint : kHints) {
        QRectF box;
        for (const QString& cap : hint.caps) {
            // next takes the rectangles in the order capRects produced them.
            box = caps[next++];
            QPainterPath path;
            path.addRoundedRect(box, 4 * s, 4 * s);
            p.fillPath(path, capFill);
            p.setFont(cf);
            p.setPen(look_.textSecondary);
            p.drawText(box, Qt::AlignCenter, cap);
        }
        p.setFont(lf);
        p.setPen(look_.textSecondary);
        // The label spans the footer's full height, so AlignVCenter centres it on the same line as
        // the caps.
        const QRectF label(box.right() + 5 * s, 0, lm.horizontalAdvance(hint.label) + 1, height());
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, hint.label);
    }
    p.setFont(paletteFont(11 * s, QFont::Medium));
    p.setPen(look_.textSecondary);
    // The 18-pixel right margin mirrors the caps' left margin.
    p.drawText(QRectF(0, 0, width() - 18 * s, height()), Qt::AlignRight | Qt::AlignVCenter, countText());
}

} // namespace ovrik
