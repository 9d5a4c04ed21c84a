#include "ui/settings/SettingsPaneView.h"

#include "ui/design/KeyboardPage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ovrik {

SettingsPaneView::SettingsPaneView(QWidget* parent) : QWidget(parent) {}

void SettingsPaneView::setHorizontalInset(int inset) {
    inset_ = inset;
    QMargins m = contentsMargins();
    setContentsMargins(inset, m.top(), inset, m.bottom());
}

int SettingsPaneView::rightMargin(const QScrollArea* scroll, int padding) const {
    const QScrollBar* bar = scroll->verticalScrollBar();
    const int taken = bar->isVisibleTo(scroll) ? bar->width() : 0;
    // Never closer than a few points to the bar.
    return std::max(4, padding + inset_ - taken);
}

namespace {

// Tells its pane when a scroll bar shows or hides.
class ScrollBarWatch : public QObject {
public:
    ScrollBarWatch(QScrollBar* bar, std::function<void()> relayout)
        : QObject(bar), relayout_(std::move(relayout)) {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize)
            relayout_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> relayout_;
};

} // namespace

void SettingsPaneView::followScrollBar(QScrollArea* scroll, std::function<void()> relayout) {
    scrollWatches_.emplace_back(new ScrollBarWatch(scroll->verticalScrollBar(), std::move(relayout)));
}

SettingsPaneView::~SettingsPaneView() {
    for (const auto& watch : scrollWatches_)
        delete watch.data();
}

CardPaneView::CardPaneView(Padding padding, QWidget* parent)
    : SettingsPaneView(parent), padding_(padding), scroll_(new QScrollArea(this)), content_(new QWidget),
      column_(new QVBoxLayout(content_)) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll_);
    // The page scrolls with the focus, and from the keyboard once Tab reaches it.
    makeKeyboardPage(scroll_);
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
    followScrollBar(scroll_, [this] { applyMargins(); });
    setHorizontalInset(0);
}

void CardPaneView::addCard(QWidget* card) {
    // Before the closing stretch, so the cards stay at the top.
    column_->insertWidget(column_->count() - 1, card);
}

void CardPaneView::setHorizontalInset(int inset) {
    // Kept for horizontalInset(); the frame itself stays edge to edge.
    SettingsPaneView::setHorizontalInset(inset);
    setContentsMargins(0, 0, 0, 0);
    applyMargins();
}

void CardPaneView::applyMargins() {
    const int left = padding_.horizontal + horizontalInset();
    const int right = rightMargin(scroll_, padding_.horizontal);
    const QMargins now = column_->contentsMargins();
    if (now.left() != left || now.right() != right)
        column_->setContentsMargins(left, padding_.vertical, right, padding_.vertical);
}

ListPaneView::ListPaneView(QWidget* parent) : SettingsPaneView(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void ListPaneView::setHorizontalInset(int inset) {
    if (rows_)
        rows_->layout()->setContentsMargins(20 + inset, 6, 20 + inset, 6);
    // Kept for horizontalInset(); the pane itself stays edge to edge.
    SettingsPaneView::setHorizontalInset(inset);
    setContentsMargins(0, 0, 0, 0);
}

void ListPaneView::addRowsAsScrolled(QVBoxLayout* column, std::vector<RowMaker> makers) {
    lazyColumn_ = column;
    waiting_ = std::move(makers);
    made_ = 0;
    makeMoreRows();
}

void ListPaneView::makeMoreRows(size_t count) {
    if (!lazyColumn_)
        return;
    // Above the stretch (and whatever else the column ended with when the makers came).
    const size_t end = std::min(waiting_.size(), made_ + count);
    for (; made_ < end; ++made_) {
        int at = lazyColumn_->count();
        while (at > 0 && lazyColumn_->itemAt(at - 1)->spacerItem())
            --at;
        if (QWidget* item = waiting_[made_]())
            lazyColumn_->insertWidget(at, item);
    }
    // The scroll view sized the rows for what they held when it last laid them out; told only of
    // its own layout requests, it would squeeze the new rows into that height.
    if (lazyScroll_)
        QCoreApplication::postEvent(lazyScroll_, new QEvent(QEvent::LayoutRequest));
}

void ListPaneView::resizeEvent(QResizeEvent* event) {
    SettingsPaneView::resizeEvent(event);
    scrolled();
}

void ListPaneView::scrolled() {
    if (!lazyScroll_ || rowsNotMade() == 0 || !lazyScroll_->isVisible())
        return;
    // Within a page of the end, or a list still shorter than the view: the next rows.
    const QScrollBar* bar = lazyScroll_->verticalScrollBar();
    if (bar->value() >= bar->maximum() - bar->pageStep())
        makeMoreRows();
}

void ListPaneView::retireContent() {
    if (content_) {
        content_->hide();
        // A recorder in the old rows may be delivering the key that stored this change.
        content_->deleteLater();
    }
    content_ = nullptr;
    rows_ = nullptr;
    lazyColumn_ = nullptr;
    lazyScroll_ = nullptr;
    waiting_.clear();
    made_ = 0;
}

void ListPaneView::showContent(QWidget* content) {
    content_ = content;
    layout_->addWidget(content_);
    if (lazyColumn_ && rowsNotMade() > 0)
        if ((lazyScroll_ = content_->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))) {
            const QScrollBar* bar = lazyScroll_->verticalScrollBar();
            connect(bar, &QScrollBar::valueChanged, content_, [this] { scrolled(); });
            connect(bar, &QScrollBar::rangeChanged, content_, [this] { scrolled(); });
        }
    content_->show();
}

QVBoxLayout* ListPaneView::makeRows() {
    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("rows"));
    auto* column = new QVBoxLayout(rows_);
    column->setContentsMargins(20 + horizontalInset(), 6, 20 + horizontalInset(), 6);
    column->setSpacing(0);
    return column;
}

} // namespace ovrik
