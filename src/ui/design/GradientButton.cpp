/*
 * A push button that paints itself in one of two styles: primary fills a rounded shape with the
 * control gradient, darkened until white text reads on it, and writes its title in white;
 * secondary lays a faint tint of the gradient under a thin gradient outline and writes its title
 * in an ink chosen to read on every background the tint can sit over. A press animation eases a
 * value from 0 to 1 on press and back to 0 on release, and paintEvent blends the fill opacities
 * between their rest and pressed levels by that value. The size hint, the hit test and the
 * painting all read DesignMetrics::button for the current control size, and the label font, symbol
 * side and gap follow from it. That is why setControlSize and setSymbol ask for new geometry as
 * well as a repaint.
 */
#include "ui/design/GradientButton.h"

#include "core/theming/DesignSystem.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/ControlText.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QVariantAnimation>

#include <cmath>

namespace ovrik {

namespace {

// The control gradient as the fill under a primary button's white title: each colour darkened as
// far as white needs to read on it at 4.5:1 (a light look's purple end falls short).
QBrush primaryFill(const QRectF& rect) {
    const LinearGradient& control = DesignSystem::Gradients::control();
    auto at = [&](UnitPoint p) {
        return QPointF(rect.left() + p.x * rect.width(), rect.top() + p.y * rect.height());
    };
    QLinearGradient g(at(control.start), at(control.end));
    for (const auto& stop : control.stops) {
        QColor c = toQColor(stop.color);
        // Each pass scales every channel by 0.97 until white reaches 4.6:1, a little above 4.5,
        // for at most 40 passes; after all 40 a channel keeps about 0.97^40 ≈ 0.30 of its value.
        for (int step = 0; step < 40 && TextStyles::contrast(Qt::white, c) < 4.6; ++step)
            c = QColor::fromRgbF(c.redF() * 0.97f, c.greenF() * 0.97f, c.blueF() * 0.97f, c.alphaF());
        g.setColorAt(stop.location, c);
    }
    return QBrush(g);
}

// A secondary button's title: the control colour as text, readable on the button's own tint over
// the window and over a card, at either end of the gradient.
QColor secondaryInk(bool enabled) {
    if (!enabled)
        return TextStyles::secondary();
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    const QColor card = TextStyles::cardBackground();
    const double opacity = DesignMetrics::secondaryFillOpacity(true, false);
    // Lays the stop, at the enabled fill's rest opacity, over an opaque background by plain alpha
    // blending: the colour the title really stands on.
    auto tinted = [&](const Color& stop, const QColor& under) {
        QColor tint = toQColor(stop.withOpacity(opacity));
        const float a = tint.alphaF();
        return QColor::fromRgbF(tint.redF() * a + under.redF() * (1 - a),
                                tint.greenF() * a + under.greenF() * (1 - a),
                                tint.blueF() * a + under.blueF() * (1 - a));
    };
    const auto& stops = DesignSystem::Gradients::control().stops;
    const Color& first = stops.front().color;
    const Color& last = stops.back().color;
    // Six backgrounds are passed: the bare window and card, and each end of the gradient tinted
    // over each of them.
    return TextStyles::readableOver(
        toQColor(DesignSystem::Gradients::controlSolid()),
        {window, card, tinted(first, window), tinted(first, card), tinted(last, window), tinted(last, card)});
}

} // namespace

GradientButton::GradientButton(const QString& text, Style style, QWidget* parent)
    : QPushButton(text, parent), style_(style), press_(new QVariantAnimation(this)) {
    setCursor(Qt::ArrowCursor);
    setFlat(true);
    // The metric is in seconds; the animation takes milliseconds.
    press_->setDuration(static_cast<int>(DesignMetrics::kPressAnimationSeconds * 1000));
    press_->setEasingCurve(QEasingCurve::OutCubic);
    press_->setStartValue(0.0);
    // Start and end both 0: the released value, read before any press.
    press_->setEndValue(0.0);
    connect(press_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    auto animateTo = [this](double target) {
        press_->stop();
        // Starting from the current value makes a release during the press fade turn back from
        // where it is instead of jumping. A value that is not yet valid, before any run, counts as
        // 0.
        press_->setStartValue(press_->currentValue().isValid() ? press_->currentValue() : QVariant(0.0));
        press_->setEndValue(target);
        press_->start();
    };
    connect(this, &QPushButton::pressed, this, [animateTo] { animateTo(1.0); });
    connect(this, &QPushButton::released, this, [animateTo] { animateTo(0.0); });
}

void GradientButton::setControlSize(DesignMetrics::ControlSize size) {
    size_ = size;
    updateGeometry();
    update();
}

void GradientButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

double GradientButton::symbolSide() const {
    // The symbol's square is 90% of the label's line height, rounded; for example, a 15-pixel line
    // gives 13.5, rounded to 14.
    return symbol_.isEmpty() ? 0 : std::round(QFontMetricsF(labelFont()).height() * 0.9);
}

double GradientButton::symbolGap() const {
    return symbol_.isEmpty() ? 0 : control_text::iconGap(labelFont());
}

QFont GradientButton::labelFont() const {
    // Primary titles are demibold, secondary ones medium.
    return TextStyles::scaled(DesignMetrics::button(size_).fontSize,
                              style_ == Style::primary ? QFont::DemiBold : QFont::Medium);
}

QSize GradientButton::sizeHint() const {
    const auto m = DesignMetrics::button(size_);
    const QFontMetricsF fm(labelFont());
    const double symbol = symbolSide() > 0 ? symbolSide() + symbolGap() : 0;
    // Width is symbol, gap, title advance and the horizontal padding on both sides, rounded up.
    // For example, 14 + 7 + 60 + 2 × 12 gives 105. Height is one line plus the vertical padding
    // twice.
    return QSize(static_cast<int>(std::ceil(symbol + fm.horizontalAdvance(text()) + 2 * m.horizontalPadding)),
                 static_cast<int>(std::ceil(fm.height() + 2 * m.verticalPadding)));
}

bool GradientButton::hitButton(const QPoint& pos) const {
    // A press in a corner outside the rounded shape does not count as a hit.
    return DesignPaint::roundedRect(QRectF(rect()), DesignMetrics::button(size_).cornerRadius).contains(pos);
}

void GradientButton::paintEvent(QPaintEvent*) {
    using namespace DesignMetrics;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto m = button(size_);
    const bool enabled = isEnabled();
    // A disabled button always draws as released.
    const double pressed = enabled ? press_->currentValue().toDouble() : 0.0;
    // The half-pixel inset keeps antialiased edges inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = DesignPaint::roundedRect(r, m.cornerRadius);
    const auto& control = DesignSystem::Gradients::control();
    p.setFont(labelFont());
    if (style_ == Style::primary) {
        const double full = primaryButtonOpacity(enabled, false);
        // Opacity moves linearly from the rest level to the pressed level; for example, rest 1.0,
        // pressed 0.8 and a half-done press give 0.9.
        p.setOpacity(full + (primaryButtonOpacity(enabled, true) - full) * pressed);
        p.setPen(Qt::NoPen);
        p.setBrush(primaryFill(r));
        p.drawPath(shape);
        p.setPen(Qt::white);
    } else {
        const double rest = secondaryFillOpacity(enabled, false);
        const double fill = rest + (secondaryFillOpacity(enabled, true) - rest) * pressed;
        p.setPen(Qt::NoPen);
        p.setBrush(DesignPaint::brush(control, r, fill));
        p.drawPath(shape);
        QPen border(DesignPaint::brush(control, r, secondaryBorderOpacity(enabled)), 1);
        p.setPen(border);
        p.setBrush(Qt::NoBrush);
        // Inset by another half pixel, with the radius shrunk to match, so the 1-pixel stroke lies
        // inside the fill and follows its curve.
        p.drawPath(DesignPaint::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), m.cornerRadius - 0.5));
        // The control colour as text: as legible as other small text wherever the button sits.
        p.setPen(secondaryInk(enabled));
    }
    if (symbol_.isEmpty()) {
        p.drawText(r, Qt::AlignCenter, text());
    } else {
        // The symbol and the title, centred together.
        const double side = symbolSide(), gap = symbolGap();
        const double width = side + gap + QFontMetricsF(p.font()).horizontalAdvance(text());
        const double left = r.center().x() - width / 2;
        // The symbol takes the pen's colour: white for primary, secondaryInk for secondary.
        SymbolCatalog::paint(p, symbol_, QRectF(left, r.center().y() - side / 2, side, side),
                             p.pen().color());
        // The title's box starts after the symbol and gap and runs to the right edge, left-aligned
        // so it follows the symbol.
        p.drawText(QRectF(left + side + gap, r.top(), r.right() - left - side - gap, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    if (DesignPaint::showsFocus(*this)) {
        // The primary style's fill opacity would otherwise fade the ring as well.
        p.setOpacity(1);
        DesignPaint::focusRing(p, DesignPaint::roundedRect(r.adjusted(1, 1, -1, -1), m.cornerRadius - 1));
    }
}

} // namespace ovrik
