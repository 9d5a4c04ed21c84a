/*
 * Draws a card row as one button: a leading catalog symbol, the title elided to fit, and a small
 * trailing symbol pinned to the right edge. A faint wash shows hover and press, and the kit's
 * focus ring shows keyboard focus. sizeHint and paintEvent use the same constants, so the width
 * the row asks for is the width its parts are laid into.
 */
#include "ui/design/LinkRow.h"

#include "ui/SymbolCatalog.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/TextStyles.h"

#include <QFontMetrics>
#include <QPainter>

namespace ovrik {

namespace {
// Pixel sizes: the leading symbol's square, the trailing symbol's square, the gap after the
// leading symbol (two more sit before the trailing one), and the row's fixed height.
constexpr int kSymbol = 16;
constexpr int kTrailing = 10;
constexpr int kGap = 8;
constexpr int kHeight = 24;
} // namespace

LinkRow::LinkRow(const QString& title, const QString& symbol, const QString& trailingSymbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), trailing_(trailingSymbol) {
    setText(title);
    setAccessibleName(title);
    setFont(TextStyles::font(TextStyle::body));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LinkRow::sizeHint() const {
    const int title = QFontMetrics(font()).horizontalAdvance(text());
    // A title 100 wide asks for 16 + 8 + 100 + 16 + 10 = 150 by 24.
    return {kSymbol + kGap + title + kGap * 2 + kTrailing, kHeight};
}

void LinkRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isEnabled() ? TextStyles::primary() : TextStyles::tertiary();
    if (isDown() || underMouse()) {
        QColor hover = TextStyles::primary();
        // The wash is the primary text colour at 10% while pressed and 5% under the pointer.
        hover.setAlphaF(isDown() ? 0.10 : 0.05);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(QRectF(rect()).adjusted(-4, 0, 4, 0), 6, 6);
    }
    const double mid = height() / 2.0;
    SymbolCatalog::paint(p, symbol_, QRectF(0, mid - kSymbol / 2.0, kSymbol, kSymbol), ink);
    p.setPen(ink);
    p.setFont(font());
    // The text runs from 24 to three gaps and the trailing square short of the right edge: at
    // width 300 it is 250 wide and ends 16 before the trailing symbol at 290.
    const QRect textRect(kSymbol + kGap, 0, width() - kSymbol - kGap * 3 - kTrailing, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    SymbolCatalog::paint(p, trailing_,
                         QRectF(width() - kTrailing, mid - kTrailing / 2.0, kTrailing, kTrailing),
                         TextStyles::tertiary());
    if (DesignPaint::showsFocus(*this))
        DesignPaint::focusRing(p, DesignPaint::roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5));
}

} // namespace ovrik
