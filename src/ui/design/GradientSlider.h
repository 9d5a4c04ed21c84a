#pragma once

#include <QPainterPath>
#include <QSlider>

namespace ovrik {

// A horizontal slider in the kit's look: a thin track filled with the control gradient up to a
// white knob, the accent of the kit's switches and buttons. The wheel moves it only while it has
// the keyboard focus (WheelGuard). With tick marks set, a step from a value between marks ends on
// the next mark.
class GradientSlider : public QSlider {
public:
    explicit GradientSlider(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The knob's outline, where it is drawn now.
    QPainterPath knob() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace ovrik
