#include "ui/design/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace ovrik {

void WheelGuard::install(QWidget* control) {
    static WheelGuard* guard = new WheelGuard(qApp);
    if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(guard);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* control = static_cast<QWidget*>(watched);
    if (control->hasFocus())
        return QObject::eventFilter(watched, event);
    // The page scrolls: the wheel goes to the nearest scroll view's viewport, as it would over
    // empty space (the toolkit does not hand an ignored wheel to the parents in every case).
    auto* wheel = static_cast<QWheelEvent*>(event);
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
            QWheelEvent page(control->mapTo(area->viewport(), wheel->position()), wheel->globalPosition(),
                             wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                             wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(area->viewport(), &page);
            break;
        }
    }
    event->accept();
    return true;
}

} // namespace ovrik
