/*
 * Filters every key press and release in the application and swallows Space, Select, Return or
 * Enter held with a modifier when the target is a button, combo box or slider whose parent chain
 * reaches the guarded root. Sitting on the application instance, the filter sees each event before
 * the widget it is sent to.
 */
#include "ui/design/ModifiedKeyGuard.h"

#include "core/shortcuts/ShortcutRecording.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ovrik {

ModifiedKeyGuard::ModifiedKeyGuard(QWidget* root) : QObject(root), root_(root) {
    // With no application object there is nothing to filter; the destructor checks the same way.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

ModifiedKeyGuard::~ModifiedKeyGuard() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ModifiedKeyGuard::isModifiedActivation(int key, Qt::KeyboardModifiers modifiers) {
    const bool activates =
        key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Any one of the four modifiers is enough: Shift+Return gives true, a bare Return false.
    return activates &&
           (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool ModifiedKeyGuard::eventFilter(QObject* watched, QEvent* event) {
    // Releases are swallowed as well as presses, so a control never sees half of a chord.
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        ShortcutRecording::isActive || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isModifiedActivation(key->key(), key->modifiers()))
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // Only the controls a bare Space or Return acts on; text fields keep their keys.
    if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget) &&
        !qobject_cast<QAbstractSlider*>(widget))
        return QObject::eventFilter(watched, event);
    // Across window boundaries too: the sheets are windows of their own.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (w == root_) {
            // Accepting and returning true ends the event's delivery.
            event->accept();
            return true;
        }
    return QObject::eventFilter(watched, event);
}

} // namespace ovrik
