/*
 * Draws the palette's window list inside a scroll area whose content is painted directly, with no
 * child widgets. relayout computes each row's top and height from the model's items into tops_ and
 * heights_. rowRect, rowAt, revealSelection and paintEvent all read those vectors, so relayout
 * must run after the items, the look or the viewport size change. paintEvent shifts the painter by
 * the scroll value and paints only the rows that meet the viewport: selection background, icon,
 * title with its matched characters in the match colour, application name, and the Enter hint on
 * the selected row. A click on a row, or an accessibility press, reports the row's index through
 * the pick callback.
 */
#include "ui/palette/PaletteList.h"

#include "core/palette/FuzzyMatcher.h"
#include "core/text/Text.h"
#include "ui/NamedIcons.h"
#include "ui/SymbolCatalog.h"
#include "ui/palette/HighlightRuns.h"
#include "ui/palette/PaletteListAccessible.h"
#include "ui/switcher/ThemeDrawing.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextLayout>
#include <cmath>

namespace ovrik {

namespace {

// Drawn at the end of the selected row: the key that switches to it.
const QString kEnterHint = QStringLiteral("Enter");

// This is the list's fixed height in unscaled pixels; rows beyond it scroll.
constexpr double kListHeight = 360;
constexpr QChar kEllipsis(0x2026);

// A window without a title shows its application name instead.
QString displayTitle(const PaletteItem& item) {
    const std::string& t = item.windowTitle.empty() ? item.appName : item.windowTitle;
    return QString::fromStdString(text::sanitizeUtf8(t));
}

// Highlight ranges of the full title carried over to its middle-elided form.
QList<QTextLayout::FormatRange> elidedFormats(const std::vector<std::pair<int, int>>& ranges, int fullLength,
                                              const QString& elided, const QColor& accent) {
    QList<QTextLayout::FormatRange> out;
    // ellipsis is -1 when the title was not shortened. Otherwise it is the ellipsis position,
    // which equals the number of characters kept from the start, and suffix is the number kept
    // from the end. E.g. a 40-character title shown as 10 characters, the ellipsis and 9
    // characters gives ellipsis 10 and suffix 9.
    int ellipsis = elided.size() == fullLength ? -1 : static_cast<int>(elided.indexOf(kEllipsis));
    int suffix = ellipsis < 0 ? 0 : static_cast<int>(elided.size()) - ellipsis - 1;
    for (auto [start, end] : ranges) {
        auto add = [&](int s, int e) {
            if (e <= s)
                return;
            QTextLayout::FormatRange f;
            f.start = s;
            f.length = e - s;
            f.format.setForeground(accent);
            out.push_back(f);
        };
        // When nothing was elided, the ranges carry over unchanged.
        if (elided.size() == fullLength) {
            add(start, end);
            continue;
        }
        // When the text was shortened but holds no ellipsis, the ranges can't be placed, so none
        // are drawn.
        if (ellipsis < 0)
            continue;
        // This adds the part of the range that lies in the kept head, cut off at the ellipsis.
        add(std::min(start, ellipsis), std::min(end, ellipsis));
        // This adds the part in the kept tail, moved left by the number of removed characters. In
        // the example, shift is 20 - 40 = -20 and the tail starts at 31, so a match at 35..37 is
        // drawn at 15..17. A match at 20..25 lies wholly in the removed middle: both pieces come
        // out empty and the match is dropped.
        int shift = static_cast<int>(elided.size()) - fullLength;
        int tail = fullLength - suffix;
        add(std::max(start, tail) + shift, std::max(end, tail) + shift);
    }
    return out;
}

} // namespace

// The list's scroll bar, drawn as the App Switcher's scroll indicator is, in the theme's colours:
// a thin knob and no trough or arrows. The toolkit still places the knob and answers the mouse;
// the list's style sheet gives it its width and takes the arrows away.
class PaletteScrollBar : public QScrollBar {
public:
    explicit PaletteScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

    void setLook(const QColor& textSecondary, double scale) {
        ink_ = textSecondary;
        scale_ = scale;
        update();
    }
    // Where the knob is, in the bar.
    QRect knob() const {
        // The style is asked for the slider rectangle it would use, so the painted knob sits
        // exactly where the toolkit takes mouse drags.
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect k = knob();
        // Only the knob's vertical extent comes from the style; the knob is drawn across the bar's
        // whole width.
        theme_drawing::paintScrollKnob(p, QRectF(0, k.top(), width(), k.height()), scale_, ink_);
    }

private:
    QColor ink_;
    double scale_ = 1;
};

PaletteList::PaletteList(std::shared_ptr<PaletteViewModel> model, std::function<void(int)> onPick,
                         QWidget* parent)
    : QAbstractScrollArea(parent), model_(std::move(model)), onPick_(std::move(onPick)) {
    // The accessibility factory is registered before any interface for this list is requested;
    // later calls do nothing further.
    installPaletteListAccessibility();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The viewport repaints when an icon file has been read, so rows drawn before the icon arrived
    // show it. The connection is held in a member.
    iconFilesRead_ = NamedIcons::onFileRead([this] { viewport()->update(); });
    scrollBar_ = new PaletteScrollBar(this);
    // The themed bar replaces the default one, and the scroll area takes ownership of it.
    setVerticalScrollBar(scrollBar_);
    // The animation drives the bar's value, so animated scrolling reaches scrollContentsBy like
    // any other scroll.
    scrollAnimation_ = new QPropertyAnimation(verticalScrollBar(), "value", this);
    scrollAnimation_->setDuration(120);
    scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
}

void PaletteList::setLook(const PaletteLook& look, double scale, bool truncateTitles, bool reduceMotion) {
    look_ = look;
    scale_ = scale;
    truncate_ = truncateTitles;
    reduceMotion_ = reduceMotion;
    // Cached symbols were rendered at the old scale and colours.
    windowSymbols_.clear();
    // E.g. scale 1.5 gives a 540-pixel list.
    setFixedHeight(static_cast<int>(std::lround(kListHeight * scale)));
    // No trough and no arrows: the bar is its knob, wide enough to be taken with the pointer.
    setStyleSheet(
        QStringLiteral("QAbstractScrollArea { background: transparent; }"
                       "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
                       "QScrollBar::handle:vertical { min-height: %2px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                       " { height: 0; border: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(std::lround(10 * scale))
            .arg(std::lround(17 * scale)));
    scrollBar_->setLook(look.textSecondary, scale);
    // The scale changes every row height, so the rows are laid out again.
    relayout();
}

int PaletteList::titleWidth() const {
    const double s = scale_;
    QFontMetricsF ret(paletteFont(11 * s, QFont::DemiBold));
    double w =
        viewport()->width() - 16 * s - 24 * s - 26 * s - 10 * s - 8 * s - ret.horizontalAdvance(kEnterHint);
    return std::max(10, static_cast<int>(w));
}

void PaletteList::relayout() {
    const double s = scale_;
    const auto& items = model_->items();
    // Both vectors are reset to the item count, so their indices line up with the model's items.
    tops_.assign(items.size(), 0);
    heights_.assign(items.size(), 0);
    QFontMetricsF titleMetrics(paletteFont(14 * s, QFont::Medium));
    QFontMetricsF appMetrics(paletteFont(11 * s));
    double y = 8 * s;
    for (size_t i = 0; i < items.size(); ++i) {
        double titleHeight = titleMetrics.lineSpacing();
        if (!truncate_)
            titleHeight *= wrappedLines(displayTitle(items[i]));
        // A row's content is the title (one or two lines), one pixel, and the application line,
        // but never less than the 26-pixel icon. Rows get 8 scaled pixels above and below and a
        // 2-pixel gap between them. E.g. at scale 1, with title spacing 17 and app spacing 13, one
        // line gives content 31 and height 47, and the next row starts 49 lower.
        double content = std::max(26 * s, titleHeight + 1 + appMetrics.lineSpacing());
        tops_[i] = static_cast<int>(std::lround(y));
        heights_[i] = static_cast<int>(std::lround(content + 16 * s));
        y += heights_[i] + 2 * s;
    }
    // The last row's gap is dropped and an 8-pixel bottom margin added; with no rows there is no
    // content.
    contentHeight_ = items.empty() ? 0 : static_cast<int>(std::lround(y - 2 * s + 8 * s));
    // The range is how far the content overflows the viewport, 0 when everything fits.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(static_cast<int>(20 * s));
    viewport()->update();
}

int PaletteList::wrappedLines(const QString& title) {
    // Typing re-lays the rows out on every keystroke; a title wraps the same way each time.
    const QFont font = paletteFont(14 * scale_, QFont::Medium);
    const int width = titleWidth();
    // Cached counts hold only for one width and font, so a change of either empties the cache.
    if (width != lineCacheWidth_ || font != lineCacheFont_) {
        lineCache_.clear();
        lineCacheWidth_ = width;
        lineCacheFont_ = font;
    }
    auto it = lineCache_.find(title);
    if (it != lineCache_.end())
        return it.value();
    QTextLayout layout(title, font);
    layout.beginLayout();
    int lines = 0;
    // Counting stops at two lines because no more are ever drawn; a longer title counts as two.
    for (QTextLine line = layout.createLine(); line.isValid() && lines < 2; line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // At least one line is always reserved.
    lines = std::max(1, lines);
    lineCache_.insert(title, lines);
    return lines;
}

QRect PaletteList::rowRect(int i) const {
    const int pad = static_cast<int>(std::lround(8 * scale_));
    // i must be a valid index from the last relayout. The row is inset 8 scaled pixels on each
    // side.
    return QRect(pad, tops_[static_cast<size_t>(i)], viewport()->width() - 2 * pad,
                 heights_[static_cast<size_t>(i)]);
}

int PaletteList::rowAt(QPoint p) const {
    // The viewport point is moved into content coordinates before comparing it with the row
    // rectangles. Points in the gaps between rows, or in the side insets, give -1.
    const int y = p.y() + verticalScrollBar()->value();
    for (size_t i = 0; i < tops_.size(); ++i) {
        QRect r = rowRect(static_cast<int>(i));
        if (y >= r.top() && y <= r.bottom() && p.x() >= r.left() && p.x() <= r.right())
            return static_cast<int>(i);
    }
    return -1;
}

QString PaletteList::emptyText() const {
    if (!model_->items().empty())
        return {};
    return model_->isLoading() ? QStringLiteral("Loading windows\u2026")
                               : QStringLiteral("No matching windows");
}

QString PaletteList::accessibleLabel(int i) const {
    const auto& item = model_->items()[static_cast<size_t>(i)];
    QString app = QString::fromStdString(text::sanitizeUtf8(item.appName));
    if (item.windowTitle.empty())
        return app;
    return QString::fromStdString(text::sanitizeUtf8(item.windowTitle)) + QStringLiteral(", ") + app;
}

QRect PaletteList::scrollKnob() const {
    // The toolkit hides the bar while the range is 0, and then there is no knob to report.
    if (scrollBar_->isHidden())
        return {};
    // The knob is in the bar's coordinates; it is shifted by the bar's position within the list.
    return scrollBar_->knob().translated(scrollBar_->mapTo(this, QPoint(0, 0)));
}

int PaletteList::verticalScrollBarValue() const {
    return verticalScrollBar()->value();
}

void PaletteList::pick(int i) const {
    if (onPick_)
        onPick_(i);
}

void PaletteList::scrollToTop() {
    scrollAnimation_->stop();
    verticalScrollBar()->setValue(0);
}

void PaletteList::revealSelection() {
    const int sel = model_->selection();
    // With no selection, or a selection beyond the rows of the last relayout, the scroll stays as
    // it is.
    if (sel < 0 || static_cast<size_t>(sel) >= tops_.size())
        return;
    QRect r = rowRect(sel);
    const int pad = static_cast<int>(std::lround(8 * scale_));
    const int v = verticalScrollBar()->value(), h = viewport()->height();
    int target = v;
    // The list scrolls up so the row's top sits pad below the viewport's top, or down so its
    // bottom sits pad above the viewport's bottom; a row already in view keeps v. E.g. v 0, height
    // 360, row bottom 400 and pad 8 give target 400 + 8 - 360 + 1 = 49.
    if (r.top() - pad < v)
        target = r.top() - pad;
    else if (r.bottom() + pad > v + h)
        target = r.bottom() + pad - h + 1;
    target = std::clamp(target, 0, verticalScrollBar()->maximum());
    if (target == v)
        return;
    // A running animation is stopped first so its end value can't override the new target.
    scrollAnimation_->stop();
    if (reduceMotion_) {
        verticalScrollBar()->setValue(target);
    } else {
        scrollAnimation_->setStartValue(v);
        scrollAnimation_->setEndValue(target);
        scrollAnimation_->start();
    }
}

void PaletteList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport size changes the title width and the scroll range, so the rows are laid out
    // again.
    relayout();
}

void PaletteList::scrollContentsBy(int, int) {
    // Painting reads the scroll value itself, so a full repaint stands in for moving pixels.
    viewport()->update();
}

void PaletteList::mousePressEvent(QMouseEvent* event) {
    // One click anywhere on a row picks it; hovering changes nothing.
    int i = rowAt(event->position().toPoint());
    // A press outside every row does nothing, but the event is still accepted.
    if (i >= 0 && onPick_)
        onPick_(i);
    event->accept();
}

void PaletteList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double s = scale_;
    const auto& items = model_->items();
    // With no rows, a symbol and the empty text are centred together as one group, 8 pixels apart.
    if (items.empty()) {
        QFont f = paletteFont(13 * s);
        QString text = emptyText();
        QPixmap symbol = SymbolCatalog::pixmap(model_->isLoading() ? QStringLiteral("hourglass")
                                                                   : QStringLiteral("macwindow"),
                                               static_cast<int>(std::lround(13 * s)), look_.textSecondary);
        QFontMetrics fm(f);
        int w = symbol.width() + 8 + fm.horizontalAdvance(text);
        int x = (viewport()->width() - w) / 2, cy = viewport()->height() / 2;
        p.drawPixmap(x, cy - symbol.height() / 2, symbol);
        p.setFont(f);
        p.setPen(look_.textSecondary);
        p.drawText(
            QRect(x + symbol.width() + 8, cy - fm.height() / 2, fm.horizontalAdvance(text) + 2, fm.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    const int offset = verticalScrollBar()->value();
    const int top = offset, bottom = offset + viewport()->height();
    // Rows are painted in content coordinates, and this translation brings the scrolled part into
    // view.
    p.translate(0, -offset);
    for (size_t i = 0; i < items.size(); ++i) {
        QRect r = rowRect(static_cast<int>(i));
        if (r.bottom() < top || r.top() > bottom)
            continue; // only rows in view are drawn
        paintRow(p, static_cast<int>(i), r);
    }
}

void PaletteList::paintSelection(QPainter& p, const QRectF& r) {
    const auto background = look_.theme.selectionBackground(9 * scale_);
    const double radius = background.cornerRadius;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    // Two soft shadows without offset, only outside the row so they do not tint what is on it;
    // the toolkit has no blur here, so each is a few widening translucent rings.
    p.save();
    QPainterPath outside;
    outside.addRect(r.adjusted(-3 * radius, -3 * radius, 3 * radius, 3 * radius));
    // Painting is clipped to a band up to three corner radii outside the row, minus the row
    // itself.
    p.setClipPath(outside.subtracted(path));
    // Shadows are painted in reverse order, so the first one listed ends up on top.
    for (auto it = background.shadows.rbegin(); it != background.shadows.rend(); ++it) {
        if (it->radius <= 0)
            continue;
        const int steps = 6;
        // Each shadow is six rings, from widest to narrowest, each at a sixth of its opacity. The
        // rings overlap most near the row's edge, so the shade is densest there. E.g. a shadow
        // radius of 12 gives rings reaching 6, 5, 4, 3, 2 and 1 pixels outside.
        for (int k = steps; k >= 1; --k) {
            double grow = it->radius * k / steps;
            QColor c = toQColor(it->color);
            c.setAlphaF(c.alphaF() / steps);
            QPainterPath halo;
            halo.addRoundedRect(r.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), radius + grow / 2,
                                radius + grow / 2);
            p.fillPath(halo, c);
        }
    }
    p.restore();
    if (background.fill) {
        // The specular gradient is added with Plus composition, so it can only brighten the fill
        // beneath it.
        p.fillPath(path, gradientBrush(*background.fill, r));
        if (background.specular) {
            p.save();
            p.setCompositionMode(QPainter::CompositionMode_Plus);
            p.fillPath(path, gradientBrush(*background.specular, r));
            p.restore();
        }
    }
    if (background.slot)
        p.fillPath(path, toQColor(*background.slot));
    if (background.stroke) {
        const auto& s = *background.stroke;
        QPainterPath inner;
        // The stroke is inset so its line stays inside the row. The corner radius shrinks by the
        // same inset so the corners stay concentric, and it never goes below zero.
        QRectF ir = r.adjusted(s.inset, s.inset, -s.inset, -s.inset);
        inner.addRoundedRect(ir, std::max(0.0, radius - s.inset), std::max(0.0, radius - s.inset));
        QPen pen(gradientBrush(s.gradient, r), s.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(s.miterLimit);
        p.strokePath(inner, pen);
    }
}

void PaletteList::paintRow(QPainter& p, int i, const QRect& r) {
    const double s = scale_;
    const auto& item = model_->items()[static_cast<size_t>(i)];
    const bool selected = i == model_->selection();
    if (selected)
        paintSelection(p, QRectF(r));

    // The content area is 12 scaled pixels in from the sides and 8 from the top and bottom, the
    // same padding relayout added.
    const QRectF inner = QRectF(r).adjusted(12 * s, 8 * s, -12 * s, -8 * s);
    // The icon: the application's, else the window symbol at its own size, centred.
    const QRectF iconRect(inner.left(), inner.center().y() - 13 * s, 26 * s, 26 * s);
    // An item with no icon reference, or whose icon isn't available yet, gets the window symbol in
    // the row's secondary ink.
    const QIcon icon = item.icon ? iconFor(*item.icon) : QIcon();
    if (!icon.isNull()) {
        icon.paint(&p, iconRect.toRect());
    } else {
        const QPixmap& symbol = windowSymbol(selected ? look_.selectionInkSecondary : look_.textSecondary);
        p.drawPixmap(QPointF(iconRect.center().x() - symbol.width() / 2.0,
                             iconRect.center().y() - symbol.height() / 2.0),
                     symbol);
    }

    QFontMetricsF appMetrics(paletteFont(11 * s));
    QFontMetricsF titleMetrics(paletteFont(14 * s, selected ? QFont::Medium : QFont::Normal));
    const double textLeft = iconRect.right() + 10 * s;
    const double contentHeight = r.height() - 16 * s;
    // When wrapping, the title takes whatever height relayout gave the row beyond the app line; a
    // truncated title takes exactly one line.
    double titleHeight = contentHeight - 1 - appMetrics.lineSpacing();
    if (truncate_)
        titleHeight = titleMetrics.lineSpacing();
    // The title and app line are centred vertically as one column, which matters when the icon
    // minimum makes the row taller than the text.
    const double columnTop = inner.top() + (contentHeight - (titleHeight + 1 + appMetrics.lineSpacing())) / 2;
    paintTitle(p,
               QRect(QPointF(textLeft, columnTop).toPoint(),
                     QSize(titleWidth(), static_cast<int>(std::ceil(titleHeight)))),
               item, selected);

    p.setFont(paletteFont(11 * s));
    p.setPen(selected ? look_.selectionInkSecondary : look_.textSecondary);
    QString app = appMetrics.elidedText(QString::fromStdString(text::sanitizeUtf8(item.appName)),
                                        Qt::ElideRight, titleWidth());
    p.drawText(QRectF(textLeft, columnTop + titleHeight + 1, titleWidth(), appMetrics.lineSpacing()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, app);

    if (selected) {
        QColor ink = look_.selectionInk;
        // The selected row's Enter hint is drawn at 90% of the selection ink's opacity,
        // right-aligned in the room titleWidth left free.
        ink.setAlphaF(ink.alphaF() * 0.9f);
        p.setFont(paletteFont(11 * s, QFont::DemiBold));
        p.setPen(ink);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), inner.height()),
                   Qt::AlignRight | Qt::AlignVCenter, kEnterHint);
    }
}

QIcon PaletteList::iconFor(const platform::IconRef& ref) {
    // Looked up once per name for the program's life; a file is read off the main thread, and the
    // rows are drawn again when it has been.
    return NamedIcons::icon(ref);
}

const QPixmap& PaletteList::windowSymbol(const QColor& color) {
    // Rendered from its vector source once per colour, not once per row and frame.
    const QRgb key = color.rgba();
    // Entries are keyed by the colour's RGBA value; setLook empties the cache because the pixmap
    // size follows the scale.
    auto it = windowSymbols_.find(key);
    if (it == windowSymbols_.end())
        it = windowSymbols_.insert(key,
                                   SymbolCatalog::pixmap(QStringLiteral("macwindow"),
                                                         static_cast<int>(std::lround(16 * scale_)), color));
    return it.value();
}

void PaletteList::paintTitle(QPainter& p, const QRect& r, const PaletteItem& item, bool selected) {
    const QString title = displayTitle(item);
    const QFont font = paletteFont(14 * scale_, selected ? QFont::Medium : QFont::Normal);
    const QColor base = selected ? look_.selectionInk : look_.text;
    // Matched characters, for the query exactly as typed; none on a filled selection.
    std::vector<std::pair<int, int>> ranges;
    const std::string& query = model_->query();
    // Matching runs on the title's UTF-8 form, and highlightRanges turns the matched positions
    // into UTF-16 ranges of the same QString.
    if (!query.empty() && !(selected && look_.selectionFilled())) {
        std::string t = title.toStdString();
        if (auto positions = FuzzyMatcher::matchedIndices(query, t))
            ranges = highlightRanges(t, *positions);
    }
    QString shown = title;
    if (truncate_)
        shown = QFontMetricsF(font).elidedText(title, Qt::ElideMiddle, r.width());
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(truncate_ ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(elidedFormats(ranges, static_cast<int>(title.size()), shown, look_.matchInk));
    layout.beginLayout();
    double y = 0;
    // At most one line when truncating and two when wrapping, the same counts wrappedLines used
    // for the row height.
    for (int lines = 0; lines < (truncate_ ? 1 : 2); ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(r.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    p.save();
    p.setPen(base);
    // Drawing is limited to the title's box plus 2 pixels below it.
    p.setClipRect(r.adjusted(0, 0, 0, 2));
    layout.draw(&p, r.topLeft());
    p.restore();
}

} // namespace ovrik
