#pragma once

#include "core/palette/PaletteViewModel.h"
#include "core/support/Signal.h"
#include "ui/palette/PaletteLook.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <functional>
#include <memory>
#include <vector>

class QPropertyAnimation;

namespace ovrik {

class PaletteScrollBar;

// The palette's list: one row per listed window, drawn only where visible, with the matched
// characters of each title in the accent colour; or, with no rows, the loading or empty state.
class PaletteList : public QAbstractScrollArea {
public:
    PaletteList(std::shared_ptr<PaletteViewModel> model, std::function<void(int)> onPick,
                QWidget* parent = nullptr);

    void setLook(const PaletteLook& look, double scale, bool truncateTitles, bool reduceMotion);
    // Rows or texts changed: lay the rows out again.
    void relayout();
    // At once, without the scrolling animation.
    void scrollToTop();
    // Scrolls the least distance that shows the selected row.
    void revealSelection();

    // Row i's rectangle in content coordinates (before scrolling).
    QRect rowRect(int i) const;
    // The row at a point of the viewport, or -1.
    int rowAt(QPoint viewportPoint) const;
    // The texts of the empty state now shown, empty while rows are listed.
    QString emptyText() const;
    // What assistive technologies read for row i: the title, ", " and the application name, or
    // the application name alone for a window without a title.
    QString accessibleLabel(int i) const;
    const std::shared_ptr<PaletteViewModel>& model() const { return model_; }
    int verticalScrollBarValue() const;
    // The scroll bar's knob in the list, empty while the rows fit.
    QRect scrollKnob() const;
    void pick(int i) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void paintRow(QPainter& p, int i, const QRect& r);
    void paintTitle(QPainter& p, const QRect& r, const PaletteItem& item, bool selected);
    void paintSelection(QPainter& p, const QRectF& r);
    QIcon iconFor(const platform::IconRef& ref);
    const QPixmap& windowSymbol(const QColor& color);
    int titleWidth() const;
    // Lines (one or two) a title takes when titles wrap.
    int wrappedLines(const QString& title);

    std::shared_ptr<PaletteViewModel> model_;
    std::function<void(int)> onPick_;
    PaletteLook look_;
    double scale_ = 1;
    bool truncate_ = true, reduceMotion_ = false;
    std::vector<int> tops_, heights_;
    int contentHeight_ = 0;
    PaletteScrollBar* scrollBar_ = nullptr;
    QPropertyAnimation* scrollAnimation_ = nullptr;
    QHash<QString, int> lineCache_;
    int lineCacheWidth_ = -1;
    QFont lineCacheFont_;
    Connection iconFilesRead_;
    QHash<QRgb, QPixmap> windowSymbols_;
};

} // namespace ovrik
