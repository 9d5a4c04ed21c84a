/*
 * Builds the pieces settings panes are made of: plain labels and rules, tinted symbols, a label
 * whose wrapped lines are evened out, a pane header, a list with a footer bar, and an empty-list
 * placeholder. Labels and rules take their colour through the WindowText palette role.
 * BalancedLabel evens its lines by widening its right margin after each resize or setText, and
 * PaneHeader raises its minimum height after each resize to what its layout needs at that width.
 */
#include "ui/design/PaneParts.h"

#include "ui/SymbolCatalog.h"
#include "ui/design/KeyboardPage.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/design/Tiles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ovrik {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text, so text that looks like markup is shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    // WindowText is the role a QLabel draws its text in.
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QFrame* makeRule(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, TextStyles::rule());
    line->setPalette(pal);
    return line;
}

PaneSymbol::PaneSymbol(QString symbol, Color tint, double size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), tint_(tint) {
    // The size is truncated: 38.6 gives a 38 × 38 square.
    setFixedSize(static_cast<int>(size), static_cast<int>(size));
}

void PaneSymbol::setSymbol(QString symbol, Color tint) {
    symbol_ = std::move(symbol);
    tint_ = tint;
    update();
}

void PaneSymbol::setSurface(Color fill) {
    surface_ = fill;
    update();
}

void PaneSymbol::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A symbol says something (a state, a kind, a missing icon): it stands out from the window or
    // card it is on however dim or pale its tint, which a dark desktop scheme can make either.
    QColor ink = TextStyles::visible(toQColor(tint_));
    // Only after setSurface: the ink must then also stand out from the window under the state's
    // fill.
    if (surface_)
        ink = TextStyles::visibleOver(ink, {TextStyles::onWindow(toQColor(*surface_))});
    if (symbol_ == QLatin1String("checkmark.circle.fill")) {
        // A white tick on a disc of the tint, the filled partner of "circle": icon themes often
        // have a bare tick under that name.
        const QRectF r(rect());
        SymbolCatalog::paint(p, QStringLiteral("circle.fill"), r, ink);
        // A 22% inset on each side: on a 38 square the tick fills about the middle 21 points.
        const double inset = r.width() * 0.22;
        SymbolCatalog::paint(p, QStringLiteral("checkmark"), r.adjusted(inset, inset, -inset, -inset),
                             Qt::white);
        return;
    }
    SymbolCatalog::paint(p, symbol_, QRectF(rect()), ink);
}

BalancedLabel::BalancedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

int BalancedLabel::linesAt(int width) const {
    const QFontMetrics fm(font());
    // A very tall box keeps the height from being cut off; a width of at least 1 keeps a zero or
    // negative width from giving an empty box.
    const QRect box = fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text());
    // Rounds to the nearest line: with a line spacing of 16, a height of 40 gives (40 + 8) / 16 =
    // 3. Empty text still counts as one line.
    return std::max(1, (box.height() + fm.lineSpacing() / 2) / fm.lineSpacing());
}

int BalancedLabel::heightForWidth(int width) const {
    // The evened lines are as many as the greedy ones.
    const QFontMetrics fm(font());
    // The greedy wrap's height is enough, since balance keeps the line count.
    return fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text()).height();
}

QSize BalancedLabel::minimumSizeHint() const {
    // The current width once laid out, the preferred width before that.
    return {QLabel::minimumSizeHint().width(), heightForWidth(width() > 1 ? width() : sizeHint().width())};
}

void BalancedLabel::setText(const QString& text) {
    // This hides QLabel::setText rather than overriding it, so it balances when called on a
    // BalancedLabel.
    QLabel::setText(text);
    balance();
}

void BalancedLabel::resizeEvent(QResizeEvent* event) {
    // Balanced before the base handles the resize, so the margin already fits the new width.
    balance();
    QLabel::resizeEvent(event);
}

void BalancedLabel::balance() {
    // The narrowest width that keeps the line count; the rest is left empty on the right.
    const int lines = linesAt(width());
    int narrow = width();
    if (lines > 1) {
        // Binary search over 1 to width for the smallest width with no more lines, since narrowing
        // never makes fewer lines. At width 300 with two lines, if 210 still fits in two, the
        // margin becomes 300 − 210 − 1 = 89.
        int low = 1, high = width();
        while (low < high) {
            const int mid = (low + high) / 2;
            if (linesAt(mid) <= lines)
                high = mid;
            else
                low = mid + 1;
        }
        narrow = high;
    }
    // One pixel of slack so rounding cannot push the last word onto another line; never negative.
    const int spare = std::max(0, width() - narrow - 1);
    // Set only on a change: new margins lay the label out again, which can resize it and call
    // balance once more.
    if (contentsMargins().right() != spare)
        setContentsMargins(0, 0, spare, 0);
}

PaneHeader::PaneHeader(const QString& symbol, Color tint, const QString& title, const QString& subtitle,
                       QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    // Never taller than the layout asks for.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 10);
    row->setSpacing(14);
    row->addWidget(new AccentTile(symbol, tint, 44, this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(
        plainLabel(title, TextStyles::font(TextStyle::largeTitle, QFont::Bold), TextStyles::primary(), this));
    auto* sub = new BalancedLabel(subtitle, this);
    sub->setFont(TextStyles::font(TextStyle::callout));
    setLabelColor(sub, TextStyles::secondary());
    column->addWidget(sub);
    // The text column takes the spare width; the trailing view keeps its own.
    row->addLayout(column, 1);
    row->addSpacing(10);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void PaneHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A subtitle that wraps to more lines at a narrower width makes this larger.
    const int needed = layout()->heightForWidth(width());
    // A layout without height-for-width answers −1, which leaves the minimum alone.
    if (needed > 0 && minimumHeight() != needed)
        setMinimumHeight(needed);
}

SettingsListScaffold::SettingsListScaffold(QWidget* list, QWidget* footer, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* scroll = new QScrollArea;
    // The page scrolls with the focus, and from the keyboard once Tab reaches it.
    makeKeyboardPage(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list spans the view's width, so it only ever scrolls vertically.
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
    // The bar fills itself with the window colour.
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
    // Equal stretches above and below centre the content vertically.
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
    // With the width fixed, the minimum height is the wrapped message's height at 320.
    note->setMinimumHeight(note->heightForWidth(320));
    stack->addWidget(note, 0, Qt::AlignHCenter);
    if (action) {
        // Six more on top of the layout's spacing of 10 set the action apart.
        stack->addSpacing(6);
        stack->addWidget(action, 0, Qt::AlignHCenter);
    }
    stack->addStretch(1);
}

} // namespace ovrik
