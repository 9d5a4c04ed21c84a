/*
 * Hands out the running GUI application's X connection, null without an application or off X11.
 */
#include "platform/qt/ToolkitConnection.h"

#include <QGuiApplication>

namespace ovrik::qt {

xcb_connection_t* toolkitXcbConnection() {
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace ovrik::qt
