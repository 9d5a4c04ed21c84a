#pragma once

#include "core/support/Signal.h"
#include "core/switcher/EntranceAnimation.h"
#include "core/switcher/SwitcherLayout.h"
#include "core/switcher/SwitcherViewModel.h"
#include "core/switcher/TimingCurve.h"
#include "platform/Runtime.h"
#include "platform/ServerPictures.h"
#include "platform/SystemAppearance.h"
#include "ui/switcher/SwitcherLook.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ovrik {

// What an overlay is drawn from, kept from one presentation to the next: the card with what lies
// under it, drawn again only when its size or look changed, and the memory of the last content,
// which the next content is drawn into.
class SwitcherPictures {
public:
    struct CardKey {
        QSize pixels;
        double dpr = 1;
        int card = 0;
        double radius = 0, scale = 1;
        QColor top, bottom, border;
        double borderWidth = 0, fillOpacity = 1, topLuminance = 0;
        bool backing = false;
        double backingRadius = 0, backingOpacity = 1;
        bool dark = false;
        bool operator==(const CardKey&) const = default;
    };
    // The card for `key`: the one kept, when it was drawn for the same key; else a new one,
    // cleared and handed to `draw`.
    QPixmap card(const CardKey& key, const std::function<void(QPixmap&)>& draw);
    // A cleared picture of `pixels` at `dpr`.
    QPixmap blank(QSize pixels, double dpr);
    // A content no longer shown, whose memory the next one may take.
    void handBack(QPixmap&& content);

private:
    std::optional<CardKey> key_;
    QPixmap card_, spare_;
};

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
    // The view is the whole of an overlay window: it draws every pixel of it, the window's
    // backing under the card included when it is shown.
    struct WindowBacking {
        bool shown = false;
        double radius = 18;
    };
    void setWindowBacking(WindowBacking backing);
    // Pictures shared with the views of earlier and later presentations.
    void setPictures(std::shared_ptr<SwitcherPictures> pictures);
    // Where the view is its window, the display server may compose the entrance's frames from
    // the card and the content handed to it once, rather than the view drawing each of them.
    void setServerPictures(std::shared_ptr<platform::ServerPictures> server);

    // What the view draws, for its host and its tests.
    const SwitcherLook& look() const { return look_; }
    const SwitcherLayout& layout() const { return layout_; }
    Card card() const;
    bool drawsBacking() const { return look_.usesSystemGlass || look_.showsThroughBacking; }
    double scrollOffset() const;
    size_t rowCount() const { return rows_.size(); }
    // How many rows have their titles laid out so far.
    size_t laidOutRowCount() const;
    // A row's rectangle in the view, before scrolling; its title as drawn, line by line.
    QRectF rowRect(size_t index) const;
    QStringList rowLines(size_t index) const;
    QString rowAccessibleLabel(size_t index) const;
    // Where the application's name and the key hints are drawn, in the view.
    QRectF headerRect() const { return headerRect_; }
    QRectF footerRect() const { return footerRect_; }
    // Where the footer's key caps are, in the view.
    QList<QRectF> footerCapRects() const;
    bool rowIsSelected(size_t index) const;
    EntranceAnimation::Frame entranceFrame() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // A row is placed at once and its title laid out only when it is first shown or asked
    // about: a list of thousands shows a screenful.
    struct Row {
        QRectF rect; // in the rows' own coordinates
        QStringList lines;
        double titleWidth = 0;
        bool selected = false;
        bool current = false;
        bool measured = false;
    };

    // What the layout is made from.
    struct Inputs {
        std::string appName;
        std::optional<platform::IconRef> appIcon;
        std::vector<SwitcherItem> items;
        int64_t selection = 0;
        std::optional<uint32_t> currentWindowId;
        Appearance appearance;
        double maxPanelHeight = 0;
        // Whether these are the model's now, without copying its items.
        bool matches(const SwitcherViewModel& model) const;
        static Inputs of(const SwitcherViewModel& model);
    };

    void modelChanged();
    void relayout();
    // Lays out the titles of the rows that reach into `top`...`bottom` (rows' coordinates). Where
    // titles wrap, a row's place depends on every row above it, so those are laid out first.
    void measureRows(double top, double bottom) const;
    // Lays out row `index` and, where titles wrap, every row above it.
    void measureThrough(size_t index) const;
    void measureRow(Row& row, const SwitcherItem& item) const;
    // Places the rows from `first` on, one below the other, from their heights.
    void placeRowsFrom(size_t first) const;
    void revealSelection(bool animated);
    void startFrames();
    // Has the server show the entrance's frame of now; false when it cannot, and the view draws it.
    bool drawOnServer();
    // Whether a card (or the window's backing) lies under the content.
    bool hasUnderlay() const;
    // The card, and the content, as pictures at `dpr`: drawn when they are not yet.
    void prepareCard(double dpr);
    void prepareContent(double dpr);
    double maxScrollOffset() const;
    // How far the content reaches from its centre, in device pixels.
    double extent() const;

    void paintContent(QPainter& p);
    void paintHeader(QPainter& p, const QRectF& area);
    void paintRows(QPainter& p);
    void paintRow(QPainter& p, const Row& row, const SwitcherItem& item);
    void paintMarker(QPainter& p, const QRectF& frame, bool selected);
    void paintEmptyState(QPainter& p);
    void paintFooter(QPainter& p, const QRectF& area);

    QFont font(double points, QFont::Weight weight) const;
    // Drops what was drawn ahead: the card with it, or only the content.
    void invalidate(bool card);

    std::shared_ptr<SwitcherViewModel> model_;
    platform::Runtime& runtime_;
    std::shared_ptr<platform::SystemAppearance> system_;
    bool isPreview_;
    bool opaqueOnly_ = false;
    Connection modelConnection_;
    Connection iconFilesRead_;
    qint64 drawnIconKey_ = 0; // the application icon the content was drawn with
    std::unique_ptr<platform::SystemAppearance::Observation> systemObservation_;

    Inputs inputs_;
    SwitcherLook look_;
    SwitcherLayout layout_;
    // Rows are laid out as they are first needed, from const accessors too.
    mutable std::vector<Row> rows_;
    // Rows above this one all have their titles laid out.
    mutable size_t measuredPrefix_ = 0;
    // One line of title in each weight: its height and a row's height around it.
    double lineHeight_[2] = {0, 0};
    double oneLineRowHeight_[2] = {0, 0};
    QRectF headerRect_, rowsViewport_, footerRect_;
    double hairlineTop_ = 0, hairlineBottom_ = 0;
    mutable double rowsContentHeight_ = 0;
    QSizeF size_;

    EntranceAnimation entrance_;
    bool lastPresented_ = false;
    int64_t lastSelection_ = 0;
    bool scrolledBefore_ = false;
    double scrollOffset_ = 0;
    std::optional<Tween> scrollTween_;
    platform::TimerPtr frames_;
    // The card and the content drawn once and shown as pictures, so that the entrance's frames
    // only place them.
    std::shared_ptr<SwitcherPictures> pictures_ = std::make_shared<SwitcherPictures>();
    std::optional<WindowBacking> windowBacking_;
    QPixmap card_, content_;
    std::shared_ptr<platform::ServerPictures> server_;
    // The card and the content as the server holds them, while they are the view's: the fade
    // out at the end of a presentation places the same pictures as the entrance did.
    std::unique_ptr<platform::ServerPictures::Frames> serverFrames_;
    bool serverRefused_ = false;
};

} // namespace ovrik
