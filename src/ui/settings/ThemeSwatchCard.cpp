/*
 * Paints one theme preset as a clickable card: a rounded swatch holding a miniature switcher or
 * palette in the theme's colours, with its title underneath. Two tweens, hover and selection, each
 * run between 0 and 1. Every animated quantity (lift, shadow, ring width and colour, badge) reads
 * them through progress() at paint time, so each frame is a function of the clock. animate()
 * starts a single timer at 1/60 s intervals that repaints until both tweens settle and then drops
 * itself; the destructor invalidates it because its callback captures this.
 */
#include "ui/settings/ThemeSwatchCard.h"

#include "core/theming/DesignSystem.h"
#include "core/theming/SystemPalette.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/switcher/ThemeDrawing.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovrik {

namespace {

// Room around the swatch for its lift and its shadow, which the widget would otherwise clip.
constexpr double kInsetX = 7;
constexpr double kInsetTop = 5;

// Scales only the alpha, clamped to 0...1, so a colour with alpha 0.8 faded by 0.55 keeps its hue
// at alpha 0.44.
QColor faded(QColor c, double factor) {
    c.setAlphaF(std::clamp(c.alphaF() * factor, 0.0, 1.0));
    return c;
}

// Straight per-channel interpolation, alpha included: t = 0 gives a, t = 1 gives b, and the
// selection ring uses it to blend hairline into accent as selection progress rises.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

// Turns a QColor back into a Color so DesignPaint::derived can build a fill from a row's colour.
Color fromQColor(const QColor& c) {
    return Color::srgb(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// A corner radius of half the height rounds both ends fully; the caller sets the pen, and both
// miniature painters clear it first.
void capsule(QPainter& p, const QRectF& r, const QColor& color) {
    p.setBrush(color);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

} // namespace

// Both tweens start with equal endpoints at the current state, so the first paint shows a settled
// card rather than an animation.
ThemeSwatchCard::ThemeSwatchCard(const QString& title, std::optional<Theme> theme, bool selected,
                                 AppearanceSurface surface, double radius, platform::Runtime* runtime,
                                 QWidget* parent)
    : QAbstractButton(parent), theme_(std::move(theme)), selected_(selected), surface_(surface),
      radius_(radius), runtime_(runtime) {
    setText(title);
    setAccessibleName(title);
    setToolTip(title);
    // Checked stands for "selected" to assistive technologies; only the pane changes it.
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 1 when selected and 0 otherwise; the same 0...1 scale drives the ring, the badge and the
    // mixing.
    const double at = selected ? 1 : 0;
    selection_ = Tween{at, at, {}, {}, CubicTimingCurve::easeOut()};
    hover_ = Tween{0, 0, {}, {}, CubicTimingCurve::easeOut()};
}

ThemeSwatchCard::~ThemeSwatchCard() {
    // The frame timer's callback captures this, so it must be stopped before the card is
    // destroyed.
    if (frames_)
        frames_->invalidate();
}

void ThemeSwatchCard::setTheme(std::optional<Theme> theme) {
    // An unchanged theme skips the repaint.
    if (theme == theme_)
        return;
    theme_ = std::move(theme);
    update();
}

void ThemeSwatchCard::setSelected(bool selected, bool animated) {
    if (selected == selected_)
        return;
    selected_ = selected;
    {
        // setChecked would otherwise emit toggled; blocking it keeps a selection set from outside
        // silent.
        const QSignalBlocker quiet(this);
        setChecked(selected);
    }
    animate(selection_, selected ? 1 : 0, animated);
}

void ThemeSwatchCard::setHovering(bool hovering) {
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    // Hover always animates; only selection can be told to jump.
    animate(hover_, hovering ? 1 : 0);
}

void ThemeSwatchCard::animate(Tween& tween, double to, bool animated) {
    // Without a runtime, or when asked not to animate, the tween snaps to its target with equal
    // endpoints and one repaint.
    if (!runtime_ || !animated) {
        tween = Tween{to, to, {}, {}, tween.curve};
        update();
        return;
    }
    const platform::MonoTime now = runtime_->clock().now();
    // Starting from the value shown now lets a reversal continue smoothly: leaving at hover 0.6
    // eases 0.6 → 0 instead of jumping first.
    tween = Tween{tween.valueAt(now), to, now, kAnimation, tween.curve};
    update();
    // One timer serves both tweens; if it is already running, it will also carry the tween just
    // started.
    if (frames_)
        return;
    // The callback repaints each tick and stops only when both tweens have finished, so
    // overlapping hover and selection animations share one timer.
    frames_ = runtime_->scheduleTimer(platform::seconds(1.0 / 60), true, platform::Duration::zero(), [this] {
        update();
        const platform::MonoTime at = runtime_->clock().now();
        if (hover_.finishedAt(at) && selection_.finishedAt(at)) {
            frames_->invalidate();
            frames_.reset();
        }
    });
}

double ThemeSwatchCard::progress(const Tween& tween) const {
    // Without a clock the tween's target stands for its value.
    return runtime_ ? tween.valueAt(runtime_->clock().now()) : tween.to;
}

double ThemeSwatchCard::swatchScale() const {
    // 1 at rest and kHoverScale (1.025) at full hover; halfway through, 1.0125.
    return 1 + (kHoverScale - 1) * progress(hover_);
}

double ThemeSwatchCard::shadowBlur() const {
    // Blur grows from 3 to 7 with hover, so it is 5 at half hover.
    return 3 + (7 - 3) * progress(hover_);
}

double ThemeSwatchCard::badgeProgress() const {
    return progress(selection_);
}

// Theme colours are resolved against the current system palette on every call. Without a theme the
// desktop's text and accent colours are used, with white on the accent and the design system's
// positive colour as the marker.
ThemeSwatchCard::Ink ThemeSwatchCard::ink() const {
    const SystemPalette palette = SystemPalette::current();
    auto q = [&](const Color& c) { return toQColor(c, palette); };
    if (theme_)
        return {q(theme_->text), q(theme_->textSecondary), q(theme_->accent), q(theme_->accentText),
                q(theme_->marker)};
    return {q(Color::system(SystemColor::primaryText)), q(Color::system(SystemColor::secondaryText)),
            q(Color::system(SystemColor::accent)), QColor(Qt::white), q(DesignSystem::Colors::positive())};
}

QSize ThemeSwatchCard::sizeHint() const {
    const QFontMetricsF metrics(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    // Inset, swatch, spacing, one caption line and 2 px of slack; with a 16 px line, 5 + 74 + 7 +
    // 16 + 2 = 104.
    const double height = kInsetTop + kSwatchHeight + kSpacing + metrics.height() + 2;
    // Rounding up keeps the title's last pixel row from being cut off.
    return {112, static_cast<int>(std::ceil(height))};
}

QSize ThemeSwatchCard::minimumSizeHint() const {
    // Two side insets plus 40 px of swatch: 54 px wide.
    return {static_cast<int>(2 * kInsetX) + 40, sizeHint().height()};
}

void ThemeSwatchCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void ThemeSwatchCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void ThemeSwatchCard::paintBackground(QPainter& p, const QRectF& r) const {
    // The backing is painted only for the desktop look (no theme) or a translucent theme; an
    // opaque theme's gradient covers the card by itself.
    const bool dark = SystemPalette::current().isDark();
    // The material under a see-through card thins with it, as on the overlays.
    const double fill = theme_ && theme_->translucent ? 0.72 : 1;
    if (!theme_ || theme_->translucent)
        theme_drawing::paintBacking(p, r, radius_, dark, theme_drawing::backingOpacity(fill, false));
    // With no theme the backing is all there is.
    if (!theme_)
        return;
    const SystemPalette palette = SystemPalette::current();
    // The gradient runs diagonally, from background at the first corner to backgroundSecondary at
    // the opposite one, and is thinned by the same fill as the backing.
    LinearGradient gradient{
        {{palette.resolve(theme_->background), 0}, {palette.resolve(theme_->backgroundSecondary), 1}},
        {0, 0},
        {1, 1}};
    p.fillPath(DesignPaint::roundedRect(r, radius_), DesignPaint::brush(gradient, r, fill));
}

// Header dot and title capsule, then three 15 px rows 4 px apart; the second row is filled with
// the accent as the selected entry, and only the first carries a marker dot.
void ThemeSwatchCard::paintMiniSwitcher(QPainter& p, const QRectF& r, const Ink& ink) const {
    const double left = r.left() + 8;
    const double width = r.width() - 16;
    double y = r.top() + 8;
    p.setPen(Qt::NoPen);
    p.setBrush(faded(ink.textSecondary, 0.9));
    p.drawEllipse(QRectF(left, y, 6, 6));
    capsule(p, QRectF(left + 6 + 4, y + 1, 34, 4), faded(ink.text, 0.85));
    // Past the 6 px dot, 1 px of its offset and a 4 px gap.
    y += 6 + 1 + 4;
    struct Row {
        std::optional<QColor> fill;
        QColor line;
        double lineWidth;
        std::optional<QColor> dot;
    };
    const Row rows[] = {
        {std::nullopt, faded(ink.text, 0.55), 40, ink.marker},
        {ink.accent, ink.accentText, 30, std::nullopt},
        {std::nullopt, faded(ink.text, 0.55), 24, std::nullopt},
    };
    for (const Row& row : rows) {
        const QRectF frame(left, y, width, 15);
        if (row.fill)
            p.fillPath(DesignPaint::roundedRect(frame, 5),
                       DesignPaint::brush(DesignPaint::derived(fromQColor(*row.fill)), frame));
        const double mid = frame.center().y();
        double x = frame.left() + 5;
        if (row.dot) {
            p.setBrush(*row.dot);
            p.drawEllipse(QRectF(x, mid - 2.5, 5, 5));
        }
        x += 5 + 4;
        // The line is capped by the room left before a 5 px right margin and never goes negative.
        // On a 112 px card the frame spans 15...97 and the line starts at 29, so 63 px remain and
        // the 40 px line fits; on a 54 px card only 5 px remain.
        capsule(p, QRectF(x, mid - 2, std::min(row.lineWidth, std::max(0.0, frame.right() - 5 - x)), 4),
                row.line);
        y += 15 + 4;
    }
}

// A search field with a magnifying glass and a placeholder capsule, then three 13 px rows, each
// led by a small tile; the first row is the accent-filled selection.
void ThemeSwatchCard::paintMiniPalette(QPainter& p, const QRectF& r, const Ink& ink) const {
    const double left = r.left() + 8;
    const double width = r.width() - 16;
    double y = r.top() + 8;
    p.setPen(Qt::NoPen);
    const QRectF field(left, y, width, 13);
    p.fillPath(DesignPaint::roundedRect(field, 5), faded(ink.text, 0.1));
    SymbolCatalog::paint(p, QStringLiteral("magnifyingglass"),
                         QRectF(field.left() + 5, field.center().y() - 3.5, 7, 7), ink.textSecondary);
    capsule(p, QRectF(field.left() + 5 + 7 + 4, field.center().y() - 2, 28, 4), faded(ink.text, 0.4));
    y += 13 + 4;
    struct Row {
        std::optional<QColor> fill;
        QColor line;
        double lineWidth;
        QColor tile;
    };
    const Row rows[] = {
        {ink.accent, ink.accentText, 34, faded(ink.accentText, 0.9)},
        {std::nullopt, faded(ink.text, 0.55), 28, faded(ink.textSecondary, 0.7)},
        {std::nullopt, faded(ink.text, 0.55), 22, faded(ink.textSecondary, 0.7)},
    };
    for (const Row& row : rows) {
        const QRectF frame(left, y, width, 13);
        if (row.fill)
            p.fillPath(DesignPaint::roundedRect(frame, 5),
                       DesignPaint::brush(DesignPaint::derived(fromQColor(*row.fill)), frame));
        const double mid = frame.center().y();
        double x = frame.left() + 5;
        p.setBrush(row.tile);
        p.drawRoundedRect(QRectF(x, mid - 3.5, 7, 7), 2, 2);
        x += 7 + 4;
        capsule(p, QRectF(x, mid - 2, std::min(row.lineWidth, std::max(0.0, frame.right() - 5 - x)), 4),
                row.line);
        y += 13 + 4;
    }
}

void ThemeSwatchCard::paintBadge(QPainter& p, const QRectF& swatch) const {
    // A fully deselected card draws no badge.
    const double t = badgeProgress();
    if (t <= 0)
        return;
    const double diameter = 15;
    // The badge sits 5 px in from the swatch's top-right corner.
    const QPointF centre(swatch.right() - 5 - diameter / 2, swatch.top() + 5 + diameter / 2);
    p.save();
    // Opacity and scale both follow t around the badge's centre, so at t = 0.5 it is 7.5 px across
    // at half opacity.
    p.setOpacity(t);
    p.translate(centre);
    p.scale(t, t);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(Color::system(SystemColor::accent)));
    p.drawEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
    SymbolCatalog::paint(p, QStringLiteral("checkmark"), QRectF(-4.5, -4.5, 9, 9), Qt::white);
    p.restore();
}

void ThemeSwatchCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF swatch(kInsetX, kInsetTop, width() - 2 * kInsetX, kSwatchHeight);
    const double hover = progress(hover_);
    const double selection = progress(selection_);

    // The shadow and the lift; the title below does not scale.
    p.save();
    // Scaling about the swatch's centre makes the lift grow in every direction rather than toward
    // the bottom right.
    p.translate(swatch.center());
    p.scale(swatchScale(), swatchScale());
    p.translate(-swatch.center());
    const QPainterPath shape = DesignPaint::roundedRect(swatch, radius_);
    // Shadow alpha rises from 0.10 to 0.18 and its offset from 1 to 3 as hover goes from 0 to 1.
    DesignPaint::shadow(p, shape, QColor::fromRgbF(0, 0, 0, 0.10 + 0.08 * hover), shadowBlur(),
                        1 + 2 * hover);
    p.save();
    // The clip keeps the miniature inside the rounded corners; it ends before the ring, badge and
    // focus mark are drawn.
    p.setClipPath(shape);
    paintBackground(p, swatch);
    const Ink colors = ink();
    if (surface_ == AppearanceSurface::switcher)
        paintMiniSwitcher(p, swatch, colors);
    else
        paintMiniPalette(p, swatch, colors);
    p.restore();
    // The ring, drawn inside the swatch's edge.
    const double ringWidth = 1 + selection;
    const QColor ring = mix(toQColor(DesignSystem::Colors::hairline()),
                            toQColor(Color::system(SystemColor::accent)), selection);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring, ringWidth));
    // Insetting by half the stroke keeps the whole ring inside the swatch, and shrinking the
    // radius by the same amount keeps its corners concentric.
    const double inset = ringWidth / 2;
    p.drawPath(DesignPaint::roundedRect(swatch.adjusted(inset, inset, -inset, -inset), radius_ - inset));
    paintBadge(p, swatch);
    // The keyboard's mark, just outside the swatch, apart from the selection ring on its edge.
    if (DesignPaint::showsFocus(*this))
        DesignPaint::focusRing(p, DesignPaint::roundedRect(swatch.adjusted(-3, -3, 3, 3), radius_ + 3));
    // Ends the lift's scaling, so the title below is laid out at its natural size.
    p.restore();

    // Weight and colour follow selected_ directly, so the title changes at once rather than with
    // the tween.
    const QFont font = TextStyles::font(TextStyle::caption, selected_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(font);
    p.setPen(selected_ ? TextStyles::primary() : TextStyles::secondary());
    const QRectF titleRect(0, swatch.bottom() + kSpacing, width(), QFontMetricsF(font).height() + 2);
    // Long titles are cut with an ellipsis to the card's width.
    p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleRect.width()));
}

} // namespace ovrik
