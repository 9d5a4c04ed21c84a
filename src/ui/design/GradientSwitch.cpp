/*
 * An on/off switch that paints itself: a capsule track centred in the widget with kFocusRoom to
 * spare on each side, the control gradient laid over the track as strongly as the knob has
 * travelled, then a shadowed white knob. The knob's position comes from the slide animation while
 * it runs and from the checked state otherwise. So only a click animates, restarting the slide
 * between 0 and 1, while toggled just repaints, which shows a value set by code at once.
 */
#include "ui/design/GradientSwitch.h"

#include "core/theming/DesignSystem.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace ovrik {

namespace {
// Room around the track for the focus ring.
constexpr int kFocusRoom = 3;
} // namespace

GradientSwitch::GradientSwitch(const QString& label, QWidget* parent)
    : QAbstractButton(parent), slide_(new QVariantAnimation(this)) {
    setCheckable(true);
    setAccessibleName(label);
    setText(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    slide_->setDuration(static_cast<int>(DesignMetrics::kSwitchAnimationSeconds * 1000));
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this](bool on) {
        slide_->stop();
        // The slide starts from the far end, not from where a running slide had got to.
        slide_->setStartValue(on ? 0.0 : 1.0);
        slide_->setEndValue(on ? 1.0 : 0.0);
        slide_->start();
    });
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

void GradientSwitch::setControlSize(DesignMetrics::ControlSize size) {
    size_ = size;
    updateGeometry();
    update();
}

QSize GradientSwitch::sizeHint() const {
    const auto s = DesignMetrics::toggleSwitch(size_);
    // For example, a 40 × 24 track asks for 46 × 30.
    return QSize(static_cast<int>(s.trackWidth) + 2 * kFocusRoom,
                 static_cast<int>(s.trackHeight) + 2 * kFocusRoom);
}

double GradientSwitch::knobPosition() const {
    if (slide_->state() == QAbstractAnimation::Running)
        return slide_->currentValue().toDouble();
    return isChecked() ? 1.0 : 0.0;
}

QRectF GradientSwitch::trackRect() const {
    const auto s = DesignMetrics::toggleSwitch(size_);
    // Centred, so any room a layout adds beyond the hint splits evenly around the track.
    return {(width() - s.trackWidth) / 2, (height() - s.trackHeight) / 2, s.trackWidth, s.trackHeight};
}

QPainterPath GradientSwitch::track() const {
    const QRectF r = trackRect();
    return DesignPaint::roundedRect(r, r.height() / 2);
}

void GradientSwitch::paintEvent(QPaintEvent*) {
    const auto s = DesignMetrics::toggleSwitch(size_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF track = trackRect();
    const double t = knobPosition();
    p.setPen(Qt::NoPen);
    const QPainterPath capsule = GradientSwitch::track();
    // The off fill is the dim tertiary level, as strong as a switch must be to be seen on the window
    // or a card; the gradient fades in as the knob travels.
    p.setBrush(TextStyles::visible(toQColor(Color::system(SystemColor::primaryText, 0.26))));
    p.drawPath(capsule);
    if (t > 0) {
        p.save();
        // Multiplies instead of replacing, so a disabled switch's 0.5 carries through: halfway on,
        // it draws the gradient at 0.25.
        p.setOpacity(p.opacity() * t);
        p.setBrush(DesignPaint::visibleBrush(DesignSystem::Gradients::control(), track));
        p.drawPath(capsule);
        p.restore();
    }
    // The knob's centre goes from track centre minus travel at 0 to plus travel at 1; at 0.5 it
    // sits in the middle.
    const double centerX = track.center().x() + (t * 2 - 1) * s.travel;
    const QRectF knob(centerX - s.knob / 2, track.center().y() - s.knob / 2, s.knob, s.knob);
    QPainterPath knobPath;
    knobPath.addEllipse(knob);
    DesignPaint::shadow(p, knobPath, QColor::fromRgbF(0, 0, 0, 0.25f), 1, 0.5);
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    // Around the track, not on it: over the gradient of a switch that is on it would not show.
    if (DesignPaint::showsFocus(*this))
        DesignPaint::focusRing(p,
                               DesignPaint::roundedRect(track.adjusted(-2, -2, 2, 2), s.trackHeight / 2 + 2));
}

} // namespace ovrik
