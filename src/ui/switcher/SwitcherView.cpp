/*
 * Draws the App Switcher card: a header with the app's icon, name and window-count chip, a list of
 * window rows that may scroll, and a footer of key hints. relayout rebuilds the look, the layout
 * and each row's place from the model. Rows are first placed as one title line and are measured
 * lazily, as painting or row lookups reach them. Painting goes through two cached pictures: a card
 * underlay held by SwitcherPictures and a content layer. The entrance animation scales and fades
 * only the content, and a 60 Hz timer drives it and scroll tweens, handing frames to server
 * pictures when they accept them.
 */
#include "ui/switcher/SwitcherView.h"

#include "core/config/Config.h"
#include "ui/NamedIcons.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/Chip.h"
#include "ui/design/TextStyles.h"
#include "ui/switcher/SwitcherAccessibility.h"
#include "ui/switcher/ThemeDrawing.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovrik {

namespace td = theme_drawing;

namespace {

// Each hint is one or more key caps followed by a label. footerCapRects and paintFooter walk this
// table in the same order, so the caps line up with their glyphs by index.
const struct {
    QStringList glyphs;
    QString label;
} footerHints[] = {
    {{"↑", "↓"}, "Navigate"},
    {{"Enter"}, "Switch"},
    {{"Esc"}, "Cancel"},
};

// Scales the alpha and clamps it to [0, 1]; alpha 0.8 with factor 0.5 gives 0.4.
QColor faded(QColor c, double factor) {
    c.setAlphaF(std::clamp(c.alphaF() * factor, 0.0, 1.0));
    return c;
}

// At most `maxLines` lines of `text` in `width`; the last one ends in an ellipsis when the text
// goes on.
QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, elided to fit. With maxLines 2, the
        // second line holds everything after the first; with maxLines 1, the whole text is elided
        // on the first line.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Earlier lines are trimmed, so the space a word wrapped at does not show.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // The caller always gets at least one line, so a row is never laid out with zero lines.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

} // namespace

// The entrance, the remembered presentation and the remembered selection all start from the model
// as it is now, so modelChanged reacts only to later changes.
SwitcherView::SwitcherView(std::shared_ptr<SwitcherViewModel> model, platform::Runtime& runtime,
                           std::shared_ptr<platform::SystemAppearance> system, bool isPreview,
                           QWidget* parent)
    : QWidget(parent), model_(std::move(model)), runtime_(runtime), system_(std::move(system)),
      isPreview_(isPreview), entrance_(model_->isPresented()), lastPresented_(model_->isPresented()),
      lastSelection_(model_->selection()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    installSwitcherAccessibility();
    // The connection handle is kept for the view's life; each write to the model ends up in
    // modelChanged.
    modelConnection_ = model_->changed.connect([this] { modelChanged(); });
    // A name is looked up and a file read off the main thread: the header shows the icon once
    // it is there.
    iconFilesRead_ = NamedIcons::onFileRead([this] {
        // Only the content is redrawn, and only when the icon the model names now differs from the
        // one last painted; the card is kept.
        if (model_->appIcon() && NamedIcons::icon(*model_->appIcon()).cacheKey() != drawnIconKey_)
            invalidate(false);
    });
    // A change in the desktop's display settings rebuilds the look, the layout and both pictures.
    systemObservation_ = system_->observe([this] { relayout(); });
    // The first layout also fixes the view's size before anything asks for its sizeHint.
    relayout();
}

SwitcherView::~SwitcherView() {
    // The repeating frame timer calls back into this view, so it is stopped before the view goes.
    if (frames_)
        frames_->invalidate();
    // The content picture goes back to the shared pictures as their spare.
    if (!content_.isNull())
        pictures_->handBack(std::move(content_));
}

QPixmap SwitcherPictures::card(const CardKey& key, const std::function<void(QPixmap&)>& draw) {
    // Only one card is cached. A different key redraws into a blank picture, and the same key
    // returns the cached picture without drawing.
    if (!key_ || !(*key_ == key)) {
        card_ = blank(key.pixels, key.dpr);
        draw(card_);
        key_ = key;
    }
    return card_;
}

QPixmap SwitcherPictures::blank(QSize pixels, double dpr) {
    // The last content's memory, when nothing else holds it, is written over rather than new
    // memory taken and touched for the first time.
    QPixmap picture = std::exchange(spare_, QPixmap());
    // A spare of another size, or one whose pixels are still shared, is not reused; a new picture
    // is allocated instead.
    if (picture.size() != pixels || !picture.isDetached())
        picture = QPixmap(pixels);
    picture.setDevicePixelRatio(dpr);
    // Reused or new, the picture starts fully transparent before anything is drawn on it.
    picture.fill(Qt::transparent);
    return picture;
}

void SwitcherPictures::handBack(QPixmap&& content) {
    // Only one spare is kept: a later hand-back replaces it, and the caller's pixmap is left null.
    spare_ = std::exchange(content, QPixmap());
}

void SwitcherView::setOpaqueOnly(bool opaqueOnly) {
    opaqueOnly_ = opaqueOnly;
    // Opaque-only changes the resolved look, so the layout and both pictures are rebuilt.
    relayout();
}

QSize SwitcherView::sizeHint() const {
    // Rounded up, so a card of 360.2 by 120.5 gets a 361 by 121 widget and its last fraction is
    // not cut off.
    return {static_cast<int>(std::ceil(size_.width())), static_cast<int>(std::ceil(size_.height()))};
}

QFont SwitcherView::font(double points, QFont::Weight weight) const {
    return TextStyles::system(points, weight);
}

SwitcherView::Card SwitcherView::card() const {
    if (look_.usesSystemGlass)
        return Card::none; // the panel's backing is the card
    // System glass gives none, a card that shows the backing through gives a veil, and anything
    // else gives a themed card.
    return look_.showsThroughBacking ? Card::veil : Card::themed;
}

void SwitcherView::modelChanged() {
    const platform::MonoTime now = runtime_.clock().now();
    const bool reduceMotion = system_->reduceMotion();
    // Only a change of presentation starts or reverses the entrance, and the frame timer plays it.
    if (model_->isPresented() != lastPresented_) {
        lastPresented_ = model_->isPresented();
        entrance_.setPresented(lastPresented_, now, reduceMotion);
        startFrames();
    }
    // The model tells of every write; the presentation flag alone moves only the entrance.
    if (!inputs_.matches(*model_))
        relayout();
    // A new selection scrolls the list only when the list scrolls, with animation unless reduced
    // motion is on.
    if (model_->selection() != lastSelection_) {
        lastSelection_ = model_->selection();
        if (layout_.needsScroll)
            revealSelection(!reduceMotion);
    }
}

// Items compare by id and title only. std::equal over both ranges also fails when the counts
// differ.
bool SwitcherView::Inputs::matches(const SwitcherViewModel& m) const {
    const auto sameItem = [](const SwitcherItem& a, const SwitcherItem& b) {
        return a.id == b.id && a.title == b.title;
    };
    return appName == m.appName() && appIcon == m.appIcon() && selection == m.selection() &&
           currentWindowId == m.currentWindowId() && appearance == m.appearance() &&
           maxPanelHeight == m.maxPanelHeight() &&
           std::equal(items.begin(), items.end(), m.items().begin(), m.items().end(), sameItem);
}

SwitcherView::Inputs SwitcherView::Inputs::of(const SwitcherViewModel& m) {
    return {m.appName(),         m.appIcon(),    m.items(),         m.selection(),
            m.currentWindowId(), m.appearance(), m.maxPanelHeight()};
}

void SwitcherView::relayout() {
    // The inputs are recorded first, so modelChanged skips relayout while the model keeps
    // repeating them.
    inputs_ = Inputs::of(*model_);
    const Appearance& appearance = model_->appearance();
    const double s = appearance.scale;
    // Previews pass forceScheme false and so follow their host's scheme.
    look_ = SwitcherLook::resolve(appearance, *system_, !isPreview_, opaqueOnly_);
    const auto& items = model_->items();
    layout_ = SwitcherLayout::compute(s, items.size(), model_->maxPanelHeight());
    const auto& L = layout_;

    const double innerWidth = L.cardWidth - 2 * L.contentPadding;
    // A list that scrolls keeps a lane of its own for the scroll knob, clear of the rows.
    const double rowWidth = L.needsScroll ? innerWidth - td::scrollKnobLane(s) : innerWidth;
    double y = L.contentPadding;

    // Header.
    const QFontMetricsF nameMetrics(font(L.appNameFontSize, QFont::DemiBold));
    const QSizeF chip = Chip::measure(QString::fromStdString(L.windowCountText), std::nullopt, s);
    // The header is as tall as the tallest of the name line, the count chip and, when there is
    // one, the icon.
    double headerHeight = std::max(nameMetrics.height(), chip.height());
    if (model_->appIcon())
        headerHeight = std::max(headerHeight, L.iconSize);
    headerRect_ = QRectF(L.contentPadding + L.edgeInset, y, innerWidth - 2 * L.edgeInset, headerHeight);
    y += headerHeight + L.sectionSpacing;
    hairlineTop_ = y;
    y += L.hairline + L.sectionSpacing;

    // Rows, in their own coordinates; the viewport places them. Each is placed as one line of
    // title until its title is laid out.
    const auto selected = selectedRow(model_->selection(), items.size());
    const auto& current = model_->currentWindowId();
    // marker, gap, title, gap, flexible gap of at least one spacing, then (selected) gap, glyph.
    const double titleWidth = rowWidth - 2 * L.rowPaddingH - L.markerFrame - 3 * L.rowItemSpacing;
    // Index 0 is normal weight and index 1 is medium, the weight of the selected row's title.
    for (int medium = 0; medium < 2; ++medium) {
        lineHeight_[medium] =
            QFontMetricsF(font(L.titleFontSize, medium ? QFont::Medium : QFont::Normal)).lineSpacing();
        // A one-line row is never shorter than its minimum content height plus vertical padding.
        oneLineRowHeight_[medium] = std::max(L.rowMinContentHeight, lineHeight_[medium]) + 2 * L.rowPaddingV;
    }
    // All rows restart unmeasured. measuredPrefix_ counts the rows measured from the top, which
    // wrapping titles need.
    rows_.assign(items.size(), Row{});
    measuredPrefix_ = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        Row& row = rows_[i];
        row.selected = selected == i;
        row.current = current && *current == items[i].id;
        // The selected row gives up room for the return glyph and the spacing before it.
        row.titleWidth = row.selected ? titleWidth - L.rowItemSpacing - L.returnGlyphSize : titleWidth;
        row.rect = QRectF(0, 0, rowWidth, oneLineRowHeight_[row.selected ? 1 : 0]);
    }
    placeRowsFrom(0);
    // A list that does not scroll is shown whole, at the height of its titles as laid out.
    if (!L.needsScroll)
        measureRows(0, std::numeric_limits<double>::infinity());
    // The viewport is the rows' whole height, a fixed scroll area when the list scrolls, or one
    // line of the empty state plus its padding when there are no rows.
    double viewportHeight = rowsContentHeight_;
    if (rows_.empty())
        viewportHeight = QFontMetricsF(font(L.emptyFontSize, QFont::Normal)).height() + 2 * L.emptyPadding;
    else if (L.needsScroll)
        viewportHeight = L.scrollAreaHeight;
    rowsViewport_ = QRectF(L.contentPadding, y, innerWidth, viewportHeight);
    y += viewportHeight + L.sectionSpacing;
    hairlineBottom_ = y;
    y += L.hairline + L.sectionSpacing;

    // Footer.
    const double capHeight = QFontMetricsF(font(L.capFontSize, QFont::Medium)).height() + 2 * L.capPaddingV;
    const double labelHeight = QFontMetricsF(font(L.hintLabelFontSize, QFont::Medium)).height();
    const double footerHeight = std::max(capHeight, labelHeight);
    footerRect_ = QRectF(L.contentPadding + L.edgeInset, y, innerWidth - 2 * L.edgeInset, footerHeight);
    y += footerHeight + L.contentPadding;

    const QSizeF size(L.cardWidth, y);
    // The widget is resized only when the card's size changed.
    if (size != size_) {
        size_ = size;
        setFixedSize(sizeHint());
        updateGeometry();
    }
    // A list that stops scrolling forgets its offset and any tween, so a later scroll view reveals
    // the selection afresh.
    if (!L.needsScroll) {
        scrolledBefore_ = false;
        scrollOffset_ = 0;
        scrollTween_.reset();
    } else if (!scrolledBefore_) {
        // The list has just become a scroll view: show the selection at once.
        scrolledBefore_ = true;
        revealSelection(false);
    }
    // Rows may have shrunk, so the kept offset is clamped to the new range.
    scrollOffset_ = std::clamp(scrollOffset_, 0.0, maxScrollOffset());
    // The layout and look may both have changed, so the card is redrawn along with the content.
    invalidate(true);
}

void SwitcherView::placeRowsFrom(size_t first) const {
    // Rows stack with rowSpacing between them, starting below the row before `first`. Rows 30 and
    // 42 tall with spacing 4 sit at 0–30 and 34–76.
    double y = first == 0 ? 0 : rows_[first - 1].rect.bottom() + layout_.rowSpacing;
    for (size_t i = first; i < rows_.size(); ++i) {
        rows_[i].rect.moveTop(y);
        y += rows_[i].rect.height() + layout_.rowSpacing;
    }
    // The content height is the last row's bottom, with no spacing after it: 76 in the example
    // above.
    rowsContentHeight_ = rows_.empty() ? 0 : rows_.back().rect.bottom();
}

void SwitcherView::measureRow(Row& row, const SwitcherItem& item) const {
    const auto& L = layout_;
    const QString title = QString::fromStdString(displayTitle(item.title));
    const QFont titleFont = font(L.titleFontSize, row.selected ? QFont::Medium : QFont::Normal);
    // Truncated titles take one line elided in the middle; otherwise they wrap to at most two
    // lines.
    if (model_->appearance().truncateTitles)
        row.lines = {QFontMetricsF(titleFont).elidedText(title, Qt::ElideMiddle, row.titleWidth)};
    else
        row.lines = wrapped(title, titleFont, row.titleWidth, 2);
    const double textHeight = lineHeight_[row.selected ? 1 : 0] * row.lines.size();
    // Two lines of 17 with a minimum content height of 20 and padding 6 give max(20, 34) + 12 =
    // 46.
    row.rect.setHeight(std::max(L.rowMinContentHeight, textHeight) + 2 * L.rowPaddingV);
    row.measured = true;
}

void SwitcherView::measureRows(double top, double bottom) const {
    const auto& items = model_->items();
    if (model_->appearance().truncateTitles) {
        // One line each: laying a title out leaves every row where it was.
        auto it = std::lower_bound(rows_.begin(), rows_.end(), top,
                                   [](const Row& r, double y) { return r.rect.bottom() < y; });
        for (; it != rows_.end() && it->rect.top() <= bottom; ++it)
            if (!it->measured)
                measureRow(*it, items[static_cast<size_t>(it - rows_.begin())]);
        return;
    }
    // Wrapping titles can grow a row, so rows are measured strictly in order from the first
    // unmeasured one. Each is moved below its measured predecessor before it is tested against
    // bottom.
    const size_t from = measuredPrefix_;
    while (measuredPrefix_ < rows_.size()) {
        Row& row = rows_[measuredPrefix_];
        if (measuredPrefix_ > 0)
            row.rect.moveTop(rows_[measuredPrefix_ - 1].rect.bottom() + layout_.rowSpacing);
        // The first row starting below the range stops the pass and stays unmeasured.
        if (row.rect.top() > bottom)
            break;
        measureRow(row, items[measuredPrefix_]);
        ++measuredPrefix_;
    }
    // Rows below the measured prefix are restacked under the rows that may have grown.
    if (measuredPrefix_ != from)
        placeRowsFrom(measuredPrefix_);
}

void SwitcherView::measureThrough(size_t index) const {
    // An index past the rows, including any index into an empty list, does nothing.
    if (index >= rows_.size())
        return;
    if (model_->appearance().truncateTitles) {
        if (!rows_[index].measured)
            measureRow(rows_[index], model_->items()[index]);
        return;
    }
    // Rows above may grow as they are laid out, and push this one down.
    while (measuredPrefix_ <= index)
        measureRows(0, rows_[index].rect.top());
}

size_t SwitcherView::laidOutRowCount() const {
    return static_cast<size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.measured; }));
}

void SwitcherView::invalidate(bool card) {
    // Every invalidation drops the server's copies, so the next server frame loads fresh pictures.
    serverFrames_.reset();
    if (card)
        card_ = QPixmap();
    // The content picture is handed back as the spare before being cleared, so prepareContent can
    // reuse its memory.
    if (!content_.isNull())
        pictures_->handBack(std::move(content_));
    content_ = QPixmap();
    update();
}

double SwitcherView::extent() const {
    // Half the card's diagonal in device pixels: 360 by 120 at dpr 2 gives about 379.5.
    return std::hypot(size_.width(), size_.height()) / 2 * devicePixelRatioF();
}

double SwitcherView::maxScrollOffset() const {
    // Zero when the rows fit in the viewport.
    return std::max(0.0, rowsContentHeight_ - rowsViewport_.height());
}

double SwitcherView::scrollOffset() const {
    // During a tween the offset is read off the tween at the current time; scrollOffset_ already
    // holds where it ends.
    if (scrollTween_)
        return scrollTween_->valueAt(runtime_.clock().now());
    return scrollOffset_;
}

void SwitcherView::revealSelection(bool animated) {
    const auto index = selectedRow(model_->selection(), rows_.size());
    // When selectedRow gives no row, nothing scrolls.
    if (!index)
        return;
    // The row is measured first, because its place and height can still change as rows above it
    // are laid out.
    measureThrough(*index);
    const QRectF r = rows_[*index].rect;
    const double from = scrollOffset();
    const double to = std::clamp(offsetRevealing(from, rowsViewport_.height(), r.top(), r.height()), 0.0,
                                 maxScrollOffset());
    // The target is stored at once; an animated reveal only tweens the shown offset to it over
    // 0.12 s, easing out.
    scrollOffset_ = to;
    scrollTween_.reset();
    if (animated && to != from) {
        scrollTween_ =
            Tween{from, to, runtime_.clock().now(), platform::seconds(0.12), CubicTimingCurve::easeOut()};
        startFrames();
    }
    // Only the content moves, so the card is kept.
    invalidate(false);
}

void SwitcherView::startFrames() {
    // Only one timer runs at a time; it repeats every sixtieth of a second and stops itself.
    if (frames_)
        return;
    frames_ = runtime_.scheduleTimer(platform::seconds(1.0 / 60), true, platform::Duration::zero(), [this] {
        const platform::MonoTime now = runtime_.clock().now();
        // A scroll moves the rows within the content; the entrance only moves the content.
        if (scrollTween_) {
            // A scroll redraws the content at each tick, and the tween is dropped once it has
            // finished.
            if (scrollTween_->finishedAt(now))
                scrollTween_.reset();
            invalidate(false);
        } else if (!entrance_.isAnimatingAt(now, extent()) || !drawOnServer()) {
            update();
        }
        // The timer stops once neither a scroll nor the entrance is moving.
        if (!scrollTween_ && !entrance_.isAnimatingAt(now, extent())) {
            frames_->invalidate();
            frames_.reset();
        }
    });
}

bool SwitcherView::drawOnServer() {
    // Server frames need server pictures, no earlier refusal, a view that draws its window's
    // backing, and a visible view.
    if (!server_ || serverRefused_ || !windowBacking_ || !isVisible())
        return false;
    QWidget* top = window();
    // Frames go to the window once it is on the screen with the view's own first drawing.
    if (!top->windowHandle() || !top->windowHandle()->isExposed())
        return false;
    const double dpr = devicePixelRatioF();
    // Both pictures are built and loaded once per invalidation; later frames only resend the scale
    // and opacity.
    if (!serverFrames_) {
        prepareCard(dpr);
        prepareContent(dpr);
        auto image = [](const QImage& i, uint64_t key) {
            return platform::ServerPictures::Image{i.width(), i.height(), static_cast<int>(i.bytesPerLine()),
                                                   i.constBits(), key};
        };
        const auto premultiplied = [](const QPixmap& p) {
            return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const QImage base = premultiplied(card_), layer = premultiplied(content_);
        // The view's offset inside its window, in device pixels.
        const QPoint at = mapTo(top, QPoint(0, 0)) * dpr;
        // The card is kept from one presentation to the next, and so, under its key, on the server.
        serverFrames_ = server_->load(static_cast<uint64_t>(top->winId()), at.x(), at.y(),
                                      image(base, static_cast<uint64_t>(card_.cacheKey())), image(layer, 0));
        // A server that cannot take them now will not later: the view draws every frame.
        serverRefused_ = !serverFrames_;
        if (serverRefused_)
            return false;
    }
    const auto frame = entranceFrame();
    // The entrance scales about the card's centre, in device pixels.
    const QPointF centre = QRectF(QPointF(0, 0), size_).center() * dpr;
    serverFrames_->draw(frame.scale, centre.x(), centre.y(), frame.opacity);
    return true;
}

void SwitcherView::setServerPictures(std::shared_ptr<platform::ServerPictures> server) {
    // A new server gets a fresh chance: the refusal and any loaded frames are dropped.
    serverFrames_.reset();
    serverRefused_ = false;
    server_ = std::move(server);
}

EntranceAnimation::Frame SwitcherView::entranceFrame() const {
    return entrance_.shownAt(runtime_.clock().now(), extent());
}

QRectF SwitcherView::rowRect(size_t index) const {
    measureThrough(index);
    // The row is measured through first so its rectangle is final. It is returned offset by the
    // viewport's top-left but not by the scroll.
    return index < rows_.size() ? rows_[index].rect.translated(rowsViewport_.topLeft()) : QRectF();
}

QStringList SwitcherView::rowLines(size_t index) const {
    measureThrough(index);
    return index < rows_.size() ? rows_[index].lines : QStringList();
}

bool SwitcherView::rowIsSelected(size_t index) const {
    return index < rows_.size() && rows_[index].selected;
}

QString SwitcherView::rowAccessibleLabel(size_t index) const {
    if (index >= rows_.size())
        return {};
    return QString::fromStdString(rowAccessibilityLabel(model_->items()[index].title, rows_[index].current));
}

void SwitcherView::setWindowBacking(WindowBacking backing) {
    windowBacking_ = backing;
    // Every pixel of the window is the view's: nothing under it is painted again for a frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The backing is part of the card's key, so the card is redrawn.
    invalidate(true);
}

void SwitcherView::setPictures(std::shared_ptr<SwitcherPictures> pictures) {
    pictures_ = std::move(pictures);
    invalidate(true);
}

namespace {

QSize picturePixels(QSizeF size, double dpr) {
    // toSize rounds to the nearest pixel, and one more each way covers a fraction rounded down:
    // 360 by 120 at dpr 1.5 gives 541 by 181.
    return (size * dpr).toSize() + QSize(1, 1);
}

std::unique_ptr<QPainter> painterOn(QPixmap& picture) {
    auto q = std::make_unique<QPainter>(&picture);
    q->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    return q;
}

} // namespace

bool SwitcherView::hasUnderlay() const {
    // The view paints an underlay when it draws its window's backing or has a card of its own.
    return windowBacking_ || card() != Card::none;
}

void SwitcherView::prepareCard(double dpr) {
    // The card is kept until it is invalidated or painted at another resolution.
    if (!card_.isNull() && card_.devicePixelRatioF() == dpr)
        return;
    // The card fills the window's last row of pixels too: ending partway through it, it would
    // leave that row half painted, a dark line where nothing blends the window with the desktop.
    const QRectF underlayRect(QPointF(0, 0), QSizeF(sizeHint()));
    // The card's inputs make up its key, so the shared pictures redraw only when one of them
    // differs from the last card drawn.
    SwitcherPictures::CardKey key{picturePixels(size_, dpr),
                                  dpr,
                                  static_cast<int>(card()),
                                  layout_.cardRadius,
                                  layout_.scale,
                                  look_.cardTop,
                                  look_.cardBottom,
                                  look_.border,
                                  look_.borderWidth,
                                  look_.cardFillOpacity,
                                  look_.cardTopLuminance,
                                  windowBacking_ && windowBacking_->shown,
                                  windowBacking_ ? windowBacking_->radius : 0,
                                  look_.backingOpacity,
                                  look_.drawsDark};
    card_ = pictures_->card(key, [&](QPixmap& picture) {
        auto q = painterOn(picture);
        // The backing goes first, and the veil or themed card is drawn over it.
        if (key.backing)
            td::paintBacking(*q, underlayRect, key.backingRadius, look_.drawsDark, key.backingOpacity);
        if (card() == Card::veil)
            td::paintVeilCard(*q, underlayRect, layout_.cardRadius, layout_.scale, look_);
        else if (card() == Card::themed)
            td::paintThemedCard(*q, underlayRect, layout_.cardRadius, layout_.scale, look_);
    });
}

void SwitcherView::prepareContent(double dpr) {
    // The content is kept until it is invalidated or painted at another resolution.
    if (!content_.isNull() && content_.devicePixelRatioF() == dpr)
        return;
    if (!content_.isNull())
        pictures_->handBack(std::move(content_));
    // The old content is handed back first, so blank can reuse its memory when the size is
    // unchanged.
    content_ = pictures_->blank(picturePixels(size_, dpr), dpr);
    paintContent(*painterOn(content_));
}

void SwitcherView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF cardRect(QPointF(0, 0), size_);
    // Pictures at the resolution of what is painted on: the screen, or a preview's picture.
    const double dpr = std::max(1.0, p.deviceTransform().map(QLineF(0, 0, 1, 0)).length());
    if (hasUnderlay()) {
        prepareCard(dpr);
        // Where the view is its window, the card replaces what the last frame left.
        if (windowBacking_)
            p.setCompositionMode(QPainter::CompositionMode_Source);
        td::drawPicture(p, card_);
        // The content blends over the card as usual.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Only the content takes part in the entrance.
    const auto frame = entranceFrame();
    // Fully faded, the content is not drawn or prepared.
    if (frame.opacity <= 0)
        return;
    prepareContent(dpr);
    QTransform placement;
    // Centre to the origin, scale, and back: a scale of 0.9 shrinks the content toward the card's
    // centre.
    if (frame.scale != 1 || frame.opacity < 1) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(frame.opacity);
        placement.translate(cardRect.center().x(), cardRect.center().y());
        placement.scale(frame.scale, frame.scale);
        placement.translate(-cardRect.center().x(), -cardRect.center().y());
    }
    td::drawPicture(p, content_, placement);
}

void SwitcherView::paintContent(QPainter& p) {
    const auto& L = layout_;
    paintHeader(p, headerRect_);
    const double hairlineLeft = L.contentPadding + L.edgeInset;
    const double hairlineWidth = L.cardWidth - 2 * hairlineLeft;
    // Hairlines span the card's width less the padding and edge inset on each side.
    p.fillRect(QRectF(hairlineLeft, hairlineTop_, hairlineWidth, L.hairline), look_.border);
    paintRows(p);
    p.fillRect(QRectF(hairlineLeft, hairlineBottom_, hairlineWidth, L.hairline), look_.border);
    paintFooter(p, footerRect_);
}

void SwitcherView::paintHeader(QPainter& p, const QRectF& area) {
    const auto& L = layout_;
    double x = area.left();
    if (const auto& icon = model_->appIcon()) {
        // Nothing (a name) or the generic icon (a file) until it has been read.
        const QIcon qicon = NamedIcons::icon(*icon);
        // The key is remembered so that the icon-file callback redraws only when a different icon
        // is available.
        drawnIconKey_ = qicon.cacheKey();
        const QRectF box(x, area.center().y() - L.iconSize / 2, L.iconSize, L.iconSize);
        qicon.paint(&p, box.toAlignedRect(), Qt::AlignCenter);
        x += L.iconSize + L.headerSpacing;
    }
    const QString count = QString::fromStdString(L.windowCountText);
    const QSizeF chip = Chip::measure(count, std::nullopt, L.scale);
    // The name gets what remains after the chip, the minimum gap and two header spacings. It is
    // never negative, so a crowded header elides the name to nothing.
    const double nameWidth =
        std::max(0.0, area.right() - chip.width() - L.headerMinGap - 2 * L.headerSpacing - x);
    const QFont nameFont = font(L.appNameFontSize, QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(look_.text);
    const QString name = QFontMetricsF(nameFont).elidedText(QString::fromStdString(model_->appName()),
                                                            Qt::ElideRight, nameWidth);
    p.drawText(QRectF(x, area.top(), nameWidth, area.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    // The chip sits at the header's right edge, centred vertically.
    Chip::paint(p, QPointF(area.right() - chip.width(), area.center().y() - chip.height() / 2), count,
                std::nullopt, Chip::Style::neutral, L.scale, look_.chip);
}

void SwitcherView::paintRows(QPainter& p) {
    if (rows_.empty()) {
        paintEmptyState(p);
        return;
    }
    const auto& L = layout_;
    p.save();
    // The selection's glow may spill past the list sideways, as it does over the card.
    if (L.needsScroll)
        p.setClipRect(rowsViewport_.adjusted(-L.contentPadding, 0, L.contentPadding, 0));
    // Rows are drawn in their own coordinates, shifted up by the scroll offset.
    const double offset = L.needsScroll ? scrollOffset() : 0;
    p.translate(rowsViewport_.left(), rowsViewport_.top() - offset);
    const auto& items = model_->items();
    const double bottom =
        L.needsScroll ? offset + rowsViewport_.height() : std::numeric_limits<double>::infinity();
    // Rows in view are measured before painting, so their lines and heights are ready.
    measureRows(offset, bottom);
    // Rows are stacked in order, so a binary search finds the first row whose bottom reaches the
    // offset.
    auto first = std::lower_bound(rows_.begin(), rows_.end(), offset,
                                  [](const Row& r, double y) { return r.rect.bottom() < y; });
    for (auto it = first; it != rows_.end() && it->rect.top() <= bottom; ++it)
        paintRow(p, *it, items[static_cast<size_t>(it - rows_.begin())]);
    p.restore();
    if (L.needsScroll && maxScrollOffset() > 0) {
        // The scroll indicator.
        const double track = rowsViewport_.height();
        // The knob is proportional to the visible fraction but never shorter than half a row: a
        // track of 200 over content of 800 gives 50.
        const double knob = std::max(track * track / rowsContentHeight_, L.rowHeight / 2);
        // The knob's top runs from the viewport's top to its bottom less the knob as the offset
        // goes from 0 to its maximum.
        const double top = rowsViewport_.top() + (track - knob) * (scrollOffset() / maxScrollOffset());
        td::paintScrollKnob(p, QRectF(rowsViewport_.left(), top, rowsViewport_.width(), knob), L.scale,
                            look_.textSecondary);
    }
}

void SwitcherView::paintRow(QPainter& p, const Row& row, const SwitcherItem&) {
    const auto& L = layout_;
    if (row.selected)
        td::paintSelectionBackground(p, row.rect, L.rowRadius, look_);
    const QRectF content = row.rect.adjusted(L.rowPaddingH, L.rowPaddingV, -L.rowPaddingH, -L.rowPaddingV);
    const QRectF marker(content.left(), content.center().y() - L.markerFrame / 2, L.markerFrame,
                        L.markerFrame);
    if (row.current)
        paintMarker(p, marker, row.selected);

    const double titleLeft = marker.right() + L.rowItemSpacing;
    if (row.selected) {
        const QRectF glyph(content.right() - L.returnGlyphSize, content.center().y() - L.returnGlyphSize / 2,
                           L.returnGlyphSize, L.returnGlyphSize);
        // Only the selected row shows the return glyph, at 90% of the selection ink's alpha.
        SymbolCatalog::paint(p, "return", glyph, faded(look_.selectionInk, 0.9));
    }
    const QFont titleFont = font(L.titleFontSize, row.selected ? QFont::Medium : QFont::Normal);
    p.setFont(titleFont);
    p.setPen(row.selected ? look_.selectionInk : look_.text);
    const double lineHeight = QFontMetricsF(titleFont).lineSpacing();
    // Lines are centred as one block: two lines of 17 around a centre at 30 start at 13.
    double y = content.center().y() - lineHeight * row.lines.size() / 2;
    for (const auto& line : row.lines) {
        p.drawText(QRectF(titleLeft, y, row.titleWidth + 1, lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

void SwitcherView::paintMarker(QPainter& p, const QRectF& frame, bool selected) {
    const auto& L = layout_;
    // When the desktop asks to differentiate without colour, a checkmark replaces the coloured
    // dot.
    if (system_->differentiateWithoutColor()) {
        SymbolCatalog::paint(p, "checkmark", frame, selected ? look_.selectionInk : look_.marker);
        return;
    }
    const QPointF c = frame.center();
    QPainterPath dot;
    dot.addEllipse(c, L.markerDot / 2, L.markerDot / 2);
    QPainterPath mark = dot;
    QPainterPath ring;
    const double ringRadius = L.markerDot / 2 + L.markerRingOutset;
    // A selected current row also gets a ring, and the shadow's shape then reaches the ring's
    // outer edge.
    if (selected) {
        ring.addEllipse(c, ringRadius, ringRadius);
        mark.addEllipse(c, ringRadius + L.markerRingWidth / 2, ringRadius + L.markerRingWidth / 2);
    }
    td::paintShadow(p, mark, faded(look_.marker, 0.5), L.markerShadowRadius);
    p.fillPath(dot, look_.marker);
    if (selected) {
        QPen pen(look_.selectionInk, L.markerRingWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.strokePath(ring, pen);
    }
}

void SwitcherView::paintEmptyState(QPainter& p) {
    const auto& L = layout_;
    const QRectF area =
        rowsViewport_.adjusted(L.emptyPadding, L.emptyPadding, -L.emptyPadding, -L.emptyPadding);
    // The symbol is a square as wide as the empty-state font is tall, at the left of the padded
    // area.
    const QRectF symbol(area.left(), area.center().y() - L.emptyFontSize / 2, L.emptyFontSize,
                        L.emptyFontSize);
    SymbolCatalog::paint(p, "macwindow", symbol, look_.textSecondary);
    p.setFont(font(L.emptyFontSize, QFont::Normal));
    p.setPen(look_.textSecondary);
    const double x = symbol.right() + L.emptySpacing;
    p.drawText(QRectF(x, area.top(), area.right() - x, area.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("No windows"));
}

// Caps of one hint are capSpacing apart; the last is followed by hintInnerSpacing, the label, then
// hintSpacing. Each cap is at least capMinWidth wide, plus padding.
QList<QRectF> SwitcherView::footerCapRects() const {
    const auto& L = layout_;
    const QRectF& area = footerRect_;
    const QFontMetricsF capMetrics(font(L.capFontSize, QFont::Medium)),
        labelMetrics(font(L.hintLabelFontSize, QFont::Medium));
    QList<QRectF> caps;
    double x = area.left();
    for (const auto& hint : footerHints) {
        for (qsizetype i = 0; i < hint.glyphs.size(); ++i) {
            const double width =
                std::max(L.capMinWidth, capMetrics.horizontalAdvance(hint.glyphs[i])) + 2 * L.capPaddingH;
            const double height = capMetrics.height() + 2 * L.capPaddingV;
            caps << QRectF(x, area.center().y() - height / 2, width, height);
            x = caps.back().right() + (i + 1 < hint.glyphs.size() ? L.capSpacing : L.hintInnerSpacing);
        }
        x += labelMetrics.horizontalAdvance(hint.label) + L.hintSpacing;
    }
    return caps;
}

void SwitcherView::paintFooter(QPainter& p, const QRectF& area) {
    const auto& L = layout_;
    const QFont capFont = font(L.capFontSize, QFont::Medium);
    const QFont labelFont = font(L.hintLabelFontSize, QFont::Medium);
    const QFontMetricsF labelMetrics(labelFont);
    const QColor capFill = faded(look_.border, 0.6);
    const QList<QRectF> caps = footerCapRects();
    qsizetype next = 0;
    for (const auto& hint : footerHints) {
        QRectF cap;
        for (const QString& glyph : hint.glyphs) {
            // Caps come in footerHints order, so a running index pairs each glyph with its
            // rectangle.
            cap = caps[next++];
            p.setPen(Qt::NoPen);
            p.fillPath(td::roundedRect(cap, L.capRadius), capFill);
            p.setFont(capFont);
            p.setPen(look_.textSecondary);
            p.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, glyph);
        }
        p.setFont(labelFont);
        p.setPen(look_.textSecondary);
        // Each hint's label follows its last cap.
        const double x = cap.right() + L.hintInnerSpacing;
        const double width = labelMetrics.horizontalAdvance(hint.label);
        p.drawText(QRectF(x, area.top(), width + 1, area.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, hint.label);
    }
}

} // namespace ovrik
