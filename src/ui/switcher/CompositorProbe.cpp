/*
 * Answers the X server's question of whether a compositing manager owns the default screen's
 * _NET_WM_CM_S selection. Without an X11 connection it reports true. Otherwise it interns the
 * screen's selection atom and asks for its owner, answering false when either reply is missing or
 * nobody owns the selection.
 */
#include "ui/switcher/CompositorProbe.h"

#include <QGuiApplication>
#include <QString>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace ovrik {

namespace {

// The screen number of the display name (":0.1" is screen 1); 0 when it names none.
int defaultScreenNumber() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    const QString name = QString::fromLocal8Bit(display);
    const auto colon = name.lastIndexOf(':');
    // Searching from the last colon skips dots in the host part: "a.b:2.1" yields screen 1, not
    // something parsed from "b:2.1".
    const auto dot = name.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0) return 0;
    bool ok = false;
    const int n = name.mid(dot + 1).toInt(&ok);
    // An unparsable or negative number falls back to screen 0.
    return ok && n >= 0 ? n : 0;
}

} // namespace

bool compositorRunning() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return true;
    xcb_connection_t* c = x11->connection();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber());
    // xcb replies are malloc'd and freed with std::free; passing 0 for only-if-exists creates the
    // atom when it does not yet exist.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    // A missing reply counts as no compositor.
    return owner && owner->owner != XCB_NONE;
}

} // namespace ovrik
