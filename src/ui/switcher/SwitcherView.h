#pragma once

#include "core/support/Signal.h"
#include "core/switcher/EntranceAnimation.h"
#include "core/switcher/SwitcherLayout.h"
#include "core/switcher/SwitcherViewModel.h"
#include "core/switcher/TimingCurve.h"
#include "platform/Runtime.h"
#include "platform/SystemAppearance.h"
#include "ui/switcher/SwitcherLook.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace ovrik {

// The App Switcher overlay's card: the application's icon, name and window count, its windows
// with the selection highlighted and the focused window marked, and the key hints. It draws only
// from its model, the desktop's accessibility display settings and whether it is a preview; it
// takes no input. Animations run on the runtime's clock.
class SwitcherView : public QWidget {
public:
    enum class Card { none, veil, themed };

    SwitcherView(std::shared_ptr<SwitcherViewModel> model, platform::Runtime& runtime,
                 std::shared_ptr<platform::SystemAppearance> system, bool isPreview = false,
                 QWidget* parent = nullptr);
    ~SwitcherView() override;

    QSize sizeHint() const override;
    // Without a compositor nothing translucent can be shown: the card is drawn opaque.
    void setOpaqueOnly(bool opaqueOnly);

    // What the view draws, for its host and its tests.
    const SwitcherLook& look() const { return look_; }
    const SwitcherLayout& layout() const { return layout_; }
    Card card() const;
    bool drawsBacking() const { return look_.usesSystemGlass || look_.showsThroughBacking; }
    double scrollOffset() const;
    size_t rowCount() const { return rows_.size(); }
    // A row's rectangle in the view, before scrolling; its title as drawn, line by line.
    QRectF rowRect(size_t index) const;
    QStringList rowLines(size_t index) const;
    QString rowAccessibleLabel(size_t index) const;
    // Where the application's name and the key hints are drawn, in the view.
    QRectF headerRect() const { return headerRect_; }
    QRectF footerRect() const { return footerRect_; }
    bool rowIsSelected(size_t index) const;
    EntranceAnimation::Frame entranceFrame() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Row {
        QRectF rect; // in the rows' own coordinates
        QStringList lines;
        double titleWidth = 0;
        bool selected = false;
        bool current = false;
    };

    void modelChanged();
    void relayout();
    void revealSelection(bool animated);
    void startFrames();
    double maxScrollOffset() const;

    void paintContent(QPainter& p);
    void paintHeader(QPainter& p, const QRectF& area);
    void paintRows(QPainter& p);
    void paintRow(QPainter& p, const Row& row, const SwitcherItem& item);
    void paintMarker(QPainter& p, const QRectF& frame, bool selected);
    void paintEmptyState(QPainter& p);
    void paintFooter(QPainter& p, const QRectF& area);

    QFont font(double points, QFont::Weight weight) const;

    std::shared_ptr<SwitcherViewModel> model_;
    platform::Runtime& runtime_;
    std::shared_ptr<platform::SystemAppearance> system_;
    bool isPreview_;
    bool opaqueOnly_ = false;
    Connection modelConnection_;
    std::unique_ptr<platform::SystemAppearance::Observation> systemObservation_;

    SwitcherLook look_;
    SwitcherLayout layout_;
    std::vector<Row> rows_;
    QRectF headerRect_, rowsViewport_, footerRect_;
    double hairlineTop_ = 0, hairlineBottom_ = 0;
    double rowsContentHeight_ = 0;
    QSizeF size_;

    EntranceAnimation entrance_;
    bool lastPresented_ = false;
    int64_t lastSelection_ = 0;
    bool scrolledBefore_ = false;
    double scrollOffset_ = 0;
    std::optional<Tween> scrollTween_;
    platform::TimerPtr frames_;
};

} // namespace ovrik
