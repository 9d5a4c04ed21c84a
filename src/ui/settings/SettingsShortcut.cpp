/*
 * Installs an application-wide event filter that turns Control+comma into a call to the open
 * callback and consumes that key press. The destructor removes the filter again.
 */
#include "ui/settings/SettingsShortcut.h"

#include "core/shortcuts/ShortcutRecording.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace ovrik {

SettingsShortcut::SettingsShortcut(std::function<void()> open, QObject* parent)
    : QObject(parent), open_(std::move(open)) {
    // Without an application object nothing is filtered and the shortcut stays inert.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

SettingsShortcut::~SettingsShortcut() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool SettingsShortcut::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || ShortcutRecording::isActive)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only the four chord modifiers count, so flags such as the keypad one don't block a match;
    // Control+Shift+comma still fails the equality.
    const auto mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() == Qt::Key_Comma && mods == Qt::ControlModifier && !key->isAutoRepeat()) {
        if (open_)
            open_();
        // Consumed even when open_ is empty, so the key reaches no widget.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ovrik
