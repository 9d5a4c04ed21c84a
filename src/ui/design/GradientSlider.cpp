#include "ui/design/GradientSlider.h"

#include "core/theming/DesignSystem.h"
#include "ui/design/DesignPaint.h"
#include "ui/design/TextStyles.h"
#include "ui/design/ThemeColor.h"
#include "ui/design/WheelGuard.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace ovrik {

namespace {
constexpr double kTrack = 4;
constexpr double kKnob = 16;
} // namespace

GradientSlider::GradientSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    WheelGuard::install(this);
    // A value between two marks (one typed into the file) steps to the next mark in the key's
    // direction, not a whole step past it and then onto the nearest mark.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        const int grid = tickInterval();
        const int from = value();
        if (grid <= 0 || from <= minimum() || from >= maximum() || (from - minimum()) % grid == 0)
            return;
        const int below = minimum() + (from - minimum()) / grid * grid;
        const bool adds = action == SliderSingleStepAdd || action == SliderPageStepAdd;
        const bool subtracts = action == SliderSingleStepSub || action == SliderPageStepSub;
        if (adds && sliderPosition() > from)
            setSliderPosition(std::min(below + grid, maximum()));
        else if (subtracts && sliderPosition() < from)
            setSliderPosition(below);
    });
}

QSize GradientSlider::sizeHint() const {
    return {160, static_cast<int>(kKnob) + 6};
}

QSize GradientSlider::minimumSizeHint() const {
    return {static_cast<int>(kKnob) * 3, static_cast<int>(kKnob) + 6};
}

QPainterPath GradientSlider::knob() const {
    // The style places the knob (clicks and drags use the same geometry); we only draw it.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const double left = kKnob / 2, right = width() - kKnob / 2;
    const double span = maximum() > minimum() ? double(value() - minimum()) / (maximum() - minimum()) : 0;
    const double knobX = handle.isValid() ? handle.center().x() + 0.5 : left + span * (right - left);
    QPainterPath path;
    path.addEllipse(QPointF(knobX, height() / 2.0), kKnob / 2, kKnob / 2);
    return path;
}

void GradientSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QPainterPath knobPath = knob();
    const double centerY = height() / 2.0;
    const double left = kKnob / 2, right = width() - kKnob / 2;
    const double knobX = knobPath.boundingRect().center().x();

    const QRectF track(left - kTrack / 2, centerY - kTrack / 2, right - left + kTrack, kTrack);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(Color::system(SystemColor::primaryText, 0.18)));
    p.drawPath(DesignPaint::roundedRect(track, kTrack / 2));
    const QRectF filled(track.left(), track.top(), std::max(kTrack, knobX - track.left()), kTrack);
    p.setBrush(DesignPaint::visibleBrush(DesignSystem::Gradients::control(), track));
    p.drawPath(DesignPaint::roundedRect(filled, kTrack / 2));

    DesignPaint::shadow(p, knobPath, QColor::fromRgbF(0, 0, 0, 0.25f), 1, 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(knobPath);
    // White on a light window shows nothing of the knob but its shadow: a line inside its edge, as
    // strong as it must be to be seen, keeps it apart. Its faint grey is laid over the knob's white
    // first, which it is drawn on.
    const QColor faint = toQColor(Color::system(SystemColor::primaryText, 0.15));
    const float a = faint.alphaF();
    const QColor edge =
        QColor::fromRgbF(faint.redF() * a + 1 - a, faint.greenF() * a + 1 - a, faint.blueF() * a + 1 - a);
    const QRectF inner = knobPath.boundingRect().adjusted(0.75, 0.75, -0.75, -0.75);
    p.setPen(QPen(TextStyles::visible(edge), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(inner);
    if (DesignPaint::showsFocus(*this))
        DesignPaint::focusRing(p, knobPath, 2);
}

} // namespace ovrik
