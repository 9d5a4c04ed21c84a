#include "ui/design/GradientButton.h"

#include "core/theming/DesignSystem.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QVariantAnimation>

#include <cmath>

namespace ovrik {

namespace {
constexpr double kSymbolGap = 5;
} // namespace

GradientButton::GradientButton(const QString& text, Style style, QWidget* parent)
    : QPushButton(text, parent), style_(style), press_(new QVariantAnimation(this)) {
    setCursor(Qt::ArrowCursor);
    setFlat(true);
    press_->setDuration(static_cast<int>(DesignMetrics::kPressAnimationSeconds * 1000));
    press_->setEasingCurve(QEasingCurve::OutCubic);
    press_->setStartValue(0.0);
    press_->setEndValue(0.0);
    connect(press_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    auto animateTo = [this](double target) {
        press_->stop();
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
    return symbol_.isEmpty() ? 0 : std::round(QFontMetricsF(labelFont()).height() * 0.9);
}

QFont GradientButton::labelFont() const {
    return TextStyles::scaled(DesignMetrics::button(size_).fontSize,
                              style_ == Style::primary ? QFont::DemiBold : QFont::Medium);
}

QSize GradientButton::sizeHint() const {
    const auto m = DesignMetrics::button(size_);
    const QFontMetricsF fm(labelFont());
    const double symbol = symbolSide() > 0 ? symbolSide() + kSymbolGap : 0;
    return QSize(static_cast<int>(std::ceil(symbol + fm.horizontalAdvance(text()) + 2 * m.horizontalPadding)),
                 static_cast<int>(std::ceil(fm.height() + 2 * m.verticalPadding)));
}

bool GradientButton::hitButton(const QPoint& pos) const {
    return DesignPaint::roundedRect(QRectF(rect()), DesignMetrics::button(size_).cornerRadius).contains(pos);
}

void GradientButton::paintEvent(QPaintEvent*) {
    using namespace DesignMetrics;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto m = button(size_);
    const bool enabled = isEnabled();
    const double pressed = enabled ? press_->currentValue().toDouble() : 0.0;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = DesignPaint::roundedRect(r, m.cornerRadius);
    const auto& control = DesignSystem::Gradients::control();
    p.setFont(labelFont());
    if (style_ == Style::primary) {
        const double full = primaryButtonOpacity(enabled, false);
        p.setOpacity(full + (primaryButtonOpacity(enabled, true) - full) * pressed);
        p.setPen(Qt::NoPen);
        p.setBrush(DesignPaint::brush(control, r));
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
        p.drawPath(DesignPaint::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), m.cornerRadius - 0.5));
        // The control colour as text: as legible as other small text wherever the button sits.
        p.setPen(enabled ? TextStyles::readableOver(toQColor(DesignSystem::Gradients::controlSolid()),
                                                    {QGuiApplication::palette().color(QPalette::Window),
                                                     TextStyles::cardBackground()})
                         : TextStyles::secondary());
    }
    if (symbol_.isEmpty()) {
        p.drawText(r, Qt::AlignCenter, text());
    } else {
        // The symbol and the title, centred together.
        const double side = symbolSide();
        const double width = side + kSymbolGap + QFontMetricsF(p.font()).horizontalAdvance(text());
        const double left = r.center().x() - width / 2;
        SymbolCatalog::paint(p, symbol_, QRectF(left, r.center().y() - side / 2, side, side),
                             p.pen().color());
        p.drawText(
            QRectF(left + side + kSymbolGap, r.top(), r.right() - left - side - kSymbolGap, r.height()),
            Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    if (DesignPaint::showsFocus(*this)) {
        p.setOpacity(1);
        DesignPaint::focusRing(p, DesignPaint::roundedRect(r.adjusted(1, 1, -1, -1), m.cornerRadius - 1));
    }
}

} // namespace ovrik
