#include "ui/design/IconRoom.h"

#include "ui/design/ControlText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

namespace ovrik {

IconRoom::IconRoom(QWidget* root) : QObject(root), root_(root) {
    if (qApp)
        qApp->installEventFilter(this);
}

IconRoom::~IconRoom() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool IconRoom::inside(const QWidget* widget) const {
    // Across windows: a sheet is a window of its own inside the root.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == root_)
            return true;
    return false;
}

bool IconRoom::eventFilter(QObject* watched, QEvent* event) {
    // A button gets its icon from whoever makes it, before it shows; a style or font change makes
    // the room again.
    const auto type = event->type();
    if ((type == QEvent::Show || type == QEvent::StyleChange || type == QEvent::FontChange) &&
        watched->isWidgetType()) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && inside(button))
            control_text::keepIconRoom(*button);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ovrik
