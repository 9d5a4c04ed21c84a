#pragma once

#include "core/design/DesignMetrics.h"

#include <QAbstractButton>
#include <QPainterPath>

class QVariantAnimation;

namespace ovrik {

// An on/off switch with a gradient track. Its label is not drawn (a row lays it out itself) but
// is what assistive technologies announce. A click slides the knob over 0.18 s; a value set by
// code is shown at once.
class GradientSwitch : public QAbstractButton {
public:
    explicit GradientSwitch(const QString& label = {}, QWidget* parent = nullptr);

    void setControlSize(DesignMetrics::ControlSize size);
    QSize sizeHint() const override;
    // 0 off ... 1 on, as drawn right now.
    double knobPosition() const;
    // The track's outline, which the knob slides inside.
    QPainterPath track() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF trackRect() const;

    DesignMetrics::ControlSize size_ = DesignMetrics::ControlSize::regular;
    QVariantAnimation* slide_;
};

} // namespace ovrik
