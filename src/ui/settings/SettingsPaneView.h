#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace ovrik {

// A pane's own view, shown by the settings shell below the pane's header. The shell keeps the
// pane's content as wide as the header by asking for a horizontal inset on each side; a pane
// that scrolls applies it inside its scroll view, so the scroll bar stays at the column's edge.
// A pane draws no title of its own.
class SettingsPaneView : public QWidget {
public:
    explicit SettingsPaneView(QWidget* parent = nullptr);
    ~SettingsPaneView() override;
    // By default the inset becomes the view's left and right contents margins.
    virtual void setHorizontalInset(int inset);
    int horizontalInset() const { return inset_; }

protected:
    // The right margin of a column of `padding` plus the inset inside `scroll`: while its scroll
    // bar shows, the bar's width comes off it, so the column keeps the header's width. The pane
    // is told (`relayout`) whenever the bar shows or hides.
    int rightMargin(const QScrollArea* scroll, int padding) const;
    void followScrollBar(QScrollArea* scroll, std::function<void()> relayout);

private:
    int inset_ = 0;
    // The scroll bars outlive the pane's own part: ~QWidget hides them, and a watch still in
    // place would call a pane that is already half destroyed.
    std::vector<QPointer<QObject>> scrollWatches_;
};

// The frame card panes share: a vertical scroll view around a column of cards, spacing 14,
// padded 20 points left and right and 14 top and bottom.
class CardPaneView : public SettingsPaneView {
public:
    struct Padding {
        int horizontal = 20;
        int vertical = 14;
        int spacing = 14;
    };
    explicit CardPaneView(QWidget* parent = nullptr) : CardPaneView(Padding{}, parent) {}
    explicit CardPaneView(Padding padding, QWidget* parent = nullptr);

    // Adds a card below the others, stretched to the column's width.
    void addCard(QWidget* card);
    QVBoxLayout* column() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }
    void setHorizontalInset(int inset) override;

private:
    void applyMargins();

    Padding padding_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
};

// The frame list panes share: edge to edge, showing one content view at a time (the list with its
// footer, or an empty state) that is replaced whole whenever what it shows changes. The list's
// rows sit in a column padded 20 points left and right (plus the inset) and 6 top and bottom.
class ListPaneView : public SettingsPaneView {
public:
    explicit ListPaneView(QWidget* parent = nullptr);
    void setHorizontalInset(int inset) override;

protected:
    // A taller view may show more of the list than was made.
    void resizeEvent(QResizeEvent* event) override;
    // Hides the content shown so far and lets it go once control returns to the event loop.
    void retireContent();
    // Shows `content` in the pane.
    void showContent(QWidget* content);
    // A new rows widget (rows()) and its column, padded for the current inset.
    QVBoxLayout* makeRows();
    // The rows of the content shown, or null without a list.
    QWidget* rows() const { return rows_; }

    // Puts the items of a long list into `column` (of makeRows()) as they scroll into view, so
    // that a list of thousands opens and repaints as fast as one of a screenful: a first
    // screenful or so is made now, once the content is shown, more each time the list is
    // scrolled near its end. Each maker returns the item's widget, which goes into the column
    // in order, above whatever the column held (its stretch). Replaced with the content.
    using RowMaker = std::function<QWidget*()>;
    void addRowsAsScrolled(QVBoxLayout* column, std::vector<RowMaker> makers);

public:
    // The items of the shown list not made yet.
    size_t rowsNotMade() const { return waiting_.size() - made_; }
    // Makes the next `count` of them, as scrolling near the end does.
    void makeMoreRows(size_t count = kRowsPerTurn);
    static constexpr size_t kRowsPerTurn = 80;

private:
    void scrolled();

    QVBoxLayout* layout_;
    QVBoxLayout* lazyColumn_ = nullptr;
    std::vector<RowMaker> waiting_;
    size_t made_ = 0;
    QScrollArea* lazyScroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* rows_ = nullptr;
};

} // namespace ovrik
