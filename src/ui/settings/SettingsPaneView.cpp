#include "ui/settings/SettingsPaneView.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace ovrik {

SettingsPaneView::SettingsPaneView(QWidget* parent) : QWidget(parent) {}

void SettingsPaneView::setHorizontalInset(int inset) {
    inset_ = inset;
    QMargins m = contentsMargins();
    setContentsMargins(inset, m.top(), inset, m.bottom());
}

CardPaneView::CardPaneView(Padding padding, QWidget* parent)
    : SettingsPaneView(parent), padding_(padding), scroll_(new QScrollArea(this)), content_(new QWidget),
      column_(new QVBoxLayout(content_)) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    column_->setSpacing(padding_.spacing);
    column_->setAlignment(Qt::AlignTop);
    column_->addStretch(1);
    scroll_->setWidget(content_);
    setHorizontalInset(0);
}

void CardPaneView::addCard(QWidget* card) {
    // Before the closing stretch, so the cards stay at the top.
    column_->insertWidget(column_->count() - 1, card);
}

void CardPaneView::setHorizontalInset(int inset) {
    column_->setContentsMargins(padding_.horizontal + inset, padding_.vertical, padding_.horizontal + inset,
                                padding_.vertical);
    // Kept for horizontalInset(); the frame itself stays edge to edge.
    SettingsPaneView::setHorizontalInset(inset);
    setContentsMargins(0, 0, 0, 0);
}

} // namespace ovrik
