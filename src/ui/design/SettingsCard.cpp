/*
 * Builds a settings card as a vertical stack: an optional header label, a CardSurface that holds
 * the rows, and a footer label that starts hidden. Each add*Row helper builds a horizontal row
 * widget and hands it to addRow. addRow moves the row onto the card, puts a divider before every
 * row except the first, and records both in rowList_. setRowVisible and updateDividers then decide
 * which dividers show, using the visibility kept in rowList_.
 */
#include "ui/design/SettingsCard.h"

#include "ui/design/DesignPaint.h"
#include "ui/design/GradientButton.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/PaneParts.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace ovrik {

CardSurface::CardSurface(QWidget* parent, double cornerRadius)
    : QWidget(parent), cornerRadius_(cornerRadius) {}

void CardSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Only the rounded card fill is painted, over the whole widget rect; the rows are child
    // widgets and draw on top of it.
    DesignPaint::cardSurface(p, QRectF(rect()), cornerRadius_);
}

namespace {

QLabel* secondaryLabel(const QString& text, TextStyle style, QFont::Weight weight, QWidget* parent) {
    auto* label = plainLabel(text, TextStyles::font(style, weight), TextStyles::secondary(), parent);
    // The 4-pixel left inset applies to both the header and the footer, since both are made here.
    label->setContentsMargins(4, 0, 0, 0);
    return label;
}

// The label column of a labelled row.
class RowLabel : public QLabel {
public:
    static constexpr int kColumn = 180;
    RowLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        setFont(TextStyles::font(TextStyle::body));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Asks for the 180-pixel column, or the text's width when that is longer: text 120 wide gets
    // 180, text 200 wide gets 200. The minimum below is only the text's width, so the layout can
    // shrink the column when the row is short of room.
    QSize sizeHint() const override { return {std::max(kColumn, textWidth()), QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {textWidth(), QLabel::minimumSizeHint().height()}; }

private:
    int textWidth() const { return fontMetrics().horizontalAdvance(text()) + 1; }
};

} // namespace

QLabel* SettingsCard::rowLabel(const QString& text, QWidget* parent) {
    return new RowLabel(text, parent);
}

SettingsCard::SettingsCard(std::optional<QString> header, QWidget* parent)
    : QWidget(parent), card_(new CardSurface(this)), rowsLayout_(new QVBoxLayout(card_)),
      footer_(secondaryLabel({}, TextStyle::callout, QFont::Normal, this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    if (header)
        stack->addWidget(secondaryLabel(*header, TextStyle::subheadline, QFont::DemiBold, this));
    rowsLayout_->setContentsMargins(14, 8, 14, 8);
    rowsLayout_->setSpacing(8);
    stack->addWidget(card_);
    footer_->setWordWrap(true);
    footer_->hide();
    stack->addWidget(footer_);
}

void SettingsCard::addRow(QWidget* row) {
    QFrame* divider = nullptr;
    // rows_ counts every row added, hidden or not, so only the very first row has no divider above
    // it.
    if (rows_ > 0) {
        divider = makeRule(Qt::Horizontal, card_);
        divider->setObjectName("divider");
        rowsLayout_->addWidget(divider);
    }
    // Reparenting puts the row on the card surface. Only the horizontal policy is forced to
    // Expanding, so the row fills the card's width and keeps its own vertical policy.
    row->setParent(card_);
    row->setSizePolicy(QSizePolicy::Expanding, row->sizePolicy().verticalPolicy());
    rowsLayout_->addWidget(row);
    rowList_.push_back({row, divider, true});
    ++rows_;
    updateDividers();
}

void SettingsCard::setRowVisible(QWidget* row, bool visible) {
    // A widget that is not in rowList_ still has its visibility changed below, but no recorded row
    // changes with it.
    for (Row& r : rowList_)
        if (r.widget == row)
            r.visible = visible;
    row->setVisible(visible);
    updateDividers();
}

// Walks the rows in order. A divider shows only when its own row is visible and some earlier row
// is visible. For rows A, B, C with A hidden, B's divider is hidden and C's is shown, so no line
// sits at the top.
void SettingsCard::updateDividers() {
    bool anyAbove = false;
    for (Row& r : rowList_) {
        if (r.divider)
            r.divider->setVisible(r.visible && anyAbove);
        anyAbove = anyAbove || r.visible;
    }
}

GradientSwitch* SettingsCard::addToggleRow(const QString& label) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    text->setFont(TextStyles::font(TextStyle::body));
    // A long label wraps in a narrow card rather than push the switch out of it.
    text->setWordWrap(true);
    auto* toggle = new GradientSwitch(label, row);
    // The label takes the room the switch leaves, so it wraps only when the card is narrow.
    layout->addWidget(text, 1);
    layout->addSpacing(8);
    layout->addWidget(toggle);
    addRow(row);
    return toggle;
}

void SettingsCard::addLabeledRow(const QString& label, QWidget* content) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(rowLabel(label, row));
    // A stretch of 1 with trailing alignment keeps the content against the right edge, while the
    // label keeps its column on the left.
    layout->addWidget(content, 1, Qt::AlignRight | Qt::AlignVCenter);
    addRow(row);
}

GradientButton* SettingsCard::addButtonRow(const QString& title) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new GradientButton(title, GradientButton::Style::primary, row);
    layout->addWidget(button);
    // The trailing stretch keeps the button at its natural width on the left rather than across
    // the whole row.
    layout->addStretch(1);
    addRow(row);
    return button;
}

void SettingsCard::setFooter(const QString& text, bool isError) {
    footer_->setText(text);
    // Empty text hides the footer. The error flag is stored either way and picks red or the
    // secondary colour.
    footer_->setVisible(!text.isEmpty());
    footerIsError_ = isError;
    setLabelColor(footer_, isError ? toQColor(Color::system(SystemColor::red)) : TextStyles::secondary());
}

} // namespace ovrik
