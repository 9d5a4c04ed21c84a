#pragma once

#include "platform/qt/ToolkitConnection.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11OwnWindows.h"

namespace ovrik::test {

// The windows of this test process, as the program tells its own: the backends' connection's and
// the toolkit's.
inline x11::OwnWindowIds ownWindowIds(x11::X11Connection& connection) {
    return x11::OwnWindowIds::of({connection.xcb(), qt::toolkitXcbConnection()});
}

} // namespace ovrik::test
