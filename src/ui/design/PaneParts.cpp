#include "ui/design/PaneParts.h"

#include "ui/SymbolCatalog.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/design/Tiles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ovrik {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QFrame* makeRule(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, TextStyles::tertiary());
    line->setPalette(pal);
    return line;
}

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

PaneHeader::PaneHeader(const QString& symbol, Color tint, const QString& title, const QString& subtitle,
                       QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 10);
    row->setSpacing(14);
    row->addWidget(new AccentTile(symbol, tint, 44, this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(
        plainLabel(title, TextStyles::font(TextStyle::largeTitle, QFont::Bold), TextStyles::primary(), this));
    auto* sub = plainLabel(subtitle, TextStyles::font(TextStyle::callout), TextStyles::secondary(), this);
    sub->setWordWrap(true);
    column->addWidget(sub);
    row->addLayout(column, 1);
    row->addSpacing(10);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

SettingsListScaffold::SettingsListScaffold(QWidget* list, QWidget* footer, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(list);
    stack->addWidget(scroll, 1);
    auto* divider = makeRule(Qt::Horizontal, this);
    divider->setObjectName("footerDivider");
    stack->addWidget(divider);
    auto* bar = new QWidget(this);
    bar->setObjectName("footerBar");
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(20, 8, 20, 8);
    barLayout->addWidget(footer);
    stack->addWidget(bar);
}

SettingsEmptyState::SettingsEmptyState(const QString& symbol, const QString& title, const QString& message,
                                       Color tint, QWidget* action, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(10);
    stack->addStretch(1);
    stack->addWidget(new PaneSymbol(symbol, tint, 38, this), 0, Qt::AlignHCenter);
    stack->addWidget(
        plainLabel(title, TextStyles::font(TextStyle::title3, QFont::DemiBold), TextStyles::primary(), this),
        0, Qt::AlignHCenter);
    auto* note = plainLabel(message, TextStyles::font(TextStyle::callout), TextStyles::secondary(), this);
    note->setObjectName("message");
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    // At most 320 wide; the panes are never narrower than that plus the padding.
    note->setFixedWidth(320);
    note->setMinimumHeight(note->heightForWidth(320));
    stack->addWidget(note, 0, Qt::AlignHCenter);
    if (action) {
        stack->addSpacing(6);
        stack->addWidget(action, 0, Qt::AlignHCenter);
    }
    stack->addStretch(1);
}

} // namespace ovrik
