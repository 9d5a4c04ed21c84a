/*
 * Keeps the program's own focus-taking windows in front: an event filter on the whole application
 * sees each Show event, and for a top-level plain window or dialog that accepts focus it passes
 * the native window id to `ownWindows_` to be brought forward. A window that is already visible
 * gets no Show event, so `present()` forwards it itself through the instance kept in `installed`.
 * Construction installs the filter and records the instance; destruction undoes both.
 */
#include "ui/menu/OwnWindowFocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace ovrik {

namespace {

// The one installed; windows that present themselves again find it here.
OwnWindowFocus* installed = nullptr;

} // namespace

OwnWindowFocus::OwnWindowFocus(std::shared_ptr<platform::OwnWindows> ownWindows, QObject* parent)
    : QObject(parent), ownWindows_(std::move(ownWindows)) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    installed = this;
}

OwnWindowFocus::~OwnWindowFocus() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // Only the recorded instance clears the pointer, so destroying an older one leaves a newer one
    // in place.
    if (installed == this)
        installed = nullptr;
}

bool OwnWindowFocus::takesKeyboard(const QWidget* window) {
    if (!window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    // Popups, tool tips, sheets and other window types stop here.
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    const Qt::WindowFlags flags = window->windowFlags();
    return !flags.testFlag(Qt::X11BypassWindowManagerHint) && !flags.testFlag(Qt::WindowDoesNotAcceptFocus) &&
           !window->testAttribute(Qt::WA_ShowWithoutActivating);
}

void OwnWindowFocus::present(QWidget* window) {
    // Read before `show()`, which changes it: a hidden window gets a Show event and the filter
    // forwards it.
    const bool shown = window->isVisible();
    window->show();
    window->raise();
    window->activateWindow();
    // A window that shows now was asked for as it showed.
    if (shown && installed && takesKeyboard(window))
        installed->forward(window);
}

bool OwnWindowFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (takesKeyboard(window))
            forward(window);
    }
    // The event is never consumed.
    return QObject::eventFilter(watched, event);
}

void OwnWindowFocus::forward(QWidget* window) {
    if (ownWindows_)
        ownWindows_->bringForward(static_cast<uint64_t>(window->winId()));
}

} // namespace ovrik
