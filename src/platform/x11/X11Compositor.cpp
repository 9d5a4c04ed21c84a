/*
 * Asks the server who owns the _NET_WM_CM_S selection for our screen number; a broken connection,
 * an atom that cannot be interned or a selection with no owner each give false.
 */
#include "platform/x11/X11Compositor.h"

#include "platform/x11/XcbReply.h"

#include <string>

namespace ovrik::x11 {

bool X11Compositor::running() {
    if (connection_->isBroken())
        return false;
    const xcb_atom_t selection =
        connection_->atom("_NET_WM_CM_S" + std::to_string(connection_->screenNumber()));
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_connection_t* c = connection_->xcb();
    auto owner = xcbReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace ovrik::x11
