#pragma once

#include <QObject>

class QWidget;

namespace ovrik {

// Keeps a value control (a slider, a drop-down, a stepper) in a scrolling pane from taking the
// mouse wheel while the user only scrolls the page past it: the wheel changes the value only
// while the control has the keyboard focus (a click or Tab gives it); otherwise it goes on to the
// scroll view around the control. One guard serves every control.
class WheelGuard : public QObject {
public:
    // Guards `control`; the wheel no longer gives it the focus either.
    static void install(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace ovrik
