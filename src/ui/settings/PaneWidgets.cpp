#include "ui/settings/PaneWidgets.h"

#include "ui/SymbolCatalog.h"
#include "ui/design/ThemeColor.h"

#include <QPainter>

namespace ovrik {

PaneSymbol::PaneSymbol(QString symbol, Color tint, double size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), tint_(tint) {
    setFixedSize(static_cast<int>(size), static_cast<int>(size));
}

void PaneSymbol::setSymbol(QString symbol, Color tint) {
    symbol_ = std::move(symbol);
    tint_ = tint;
    update();
}

void PaneSymbol::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SymbolCatalog::paint(p, symbol_, QRectF(rect()), toQColor(tint_));
}

QLabel* paneLabel(const QString& text, TextStyle style, QFont::Weight weight, const QColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::font(style, weight));
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

} // namespace ovrik
