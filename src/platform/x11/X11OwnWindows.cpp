/*
 * Brings one of the program's own windows to the user. Once the window manager lists it as a
 * client, it is moved to the current desktop if it sits on another one, and then activation is
 * requested. Until it is listed, the check repeats on the main queue, holding only a weak
 * reference, so destroying the object ends the retries. OwnWindowIds tells whether a window id
 * falls within a given connection's id range.
 */
#include "platform/x11/X11OwnWindows.h"

#include "platform/x11/X11Ewmh.h"

#include <algorithm>
#include <cstring>

namespace ovrik::x11 {

namespace {

// EWMH source indication 2 marks the request as coming from a pager rather than an application.
constexpr uint32_t kSourcePager = 2;

void moveToDesktop(X11Connection& c, xcb_window_t w, uint32_t desktop) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = c.ewmh()->_NET_WM_DESKTOP;
    ev.data.data32[0] = desktop;
    ev.data.data32[1] = kSourcePager;
    // The message goes to the root window with substructure masks, so the window manager receives
    // it as a request.
    xcb_send_event(c.xcb(), 0, c.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    c.flush();
}

} // namespace

OwnWindowIds OwnWindowIds::of(std::initializer_list<xcb_connection_t*> connections) {
    std::vector<Range> ranges;
    for (auto* c : connections)
        if (c && !xcb_connection_has_error(c)) {
            const xcb_setup_t* setup = xcb_get_setup(c);
            ranges.push_back({setup->resource_id_base, setup->resource_id_mask});
        }
    return OwnWindowIds(std::move(ranges));
}

bool OwnWindowIds::contains(xcb_window_t window) const {
    return window != XCB_WINDOW_NONE && std::any_of(ranges_.begin(), ranges_.end(), [window](const Range& r) {
               // With base 0x04000000 and mask 0x001fffff, window 0x04000123 masks down to the
               // base and counts as ours.
               return (window & ~r.mask) == r.base;
           });
}

std::shared_ptr<X11OwnWindows> X11OwnWindows::create(std::shared_ptr<X11Connection> connection) {
    return std::shared_ptr<X11OwnWindows>(new X11OwnWindows(std::move(connection)));
}

void X11OwnWindows::bringForward(uint64_t nativeWindow) {
    if (!connection_ || connection_->isBroken() || nativeWindow == 0)
        return;
    attempt(static_cast<xcb_window_t>(nativeWindow), kManageAttempts);
}

void X11OwnWindows::attempt(xcb_window_t w, int left) {
    X11Connection& c = *connection_;
    if (c.isBroken() || !ewmh::windowExists(c, w))
        return;
    const auto clients = ewmh::clientList(c);
    if (std::find(clients.begin(), clients.end(), w) == clients.end()) {
        // `left` includes this try: starting at 40 gives 39 retries, about 975 ms at 25 ms each.
        if (left <= 1)
            return;
        std::weak_ptr<X11OwnWindows> weak = weak_from_this();
        c.runtime().main().asyncAfter(kManagePoll, [weak, w, left] {
            if (auto self = weak.lock())
                self->attempt(w, left - 1);
        });
        return;
    }
    const uint32_t current = ewmh::currentDesktop(c);
    const auto desktop = ewmh::windowDesktop(c, w);
    // A window on every desktop, or one with no desktop property, stays where it is.
    if (desktop && *desktop != current && *desktop != ewmh::kAllDesktops)
        moveToDesktop(c, w, current);
    ewmh::requestActivate(c, w);
}

} // namespace ovrik::x11
