/*
 * Reports the RandR monitors, the pointer and the panel-free work area, and turns desktop gestures
 * into desktop switch requests. Each method returns empty or does nothing once the connection is
 * broken. Pointer positions handed out have the global origin subtracted, and positions taken in
 * have it added back.
 */
#include "platform/x11/X11Displays.h"

#include "platform/x11/X11Ewmh.h"
#include "platform/x11/X11Monitors.h"
#include "platform/x11/XcbReply.h"

#include <algorithm>

namespace ovrik::x11 {

namespace {
// With no overlap, a comes back unchanged. Example: a {0,0,100,100} and b {200,0,50,50} give x1
// 200 and x2 100, so a is returned, and such a monitor keeps its full frame as visible.
platform::Rect intersect(const platform::Rect& a, const platform::Rect& b) {
    double x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
    double x2 = std::min(a.x + a.width, b.x + b.width), y2 = std::min(a.y + a.height, b.y + b.height);
    if (x2 <= x1 || y2 <= y1)
        return a;
    return {x1, y1, x2 - x1, y2 - y1};
}
} // namespace

std::vector<platform::Screen> X11Displays::screens() {
    std::vector<platform::Screen> out;
    if (conn_->isBroken())
        return out;
    auto mons = monitors(*conn_);
    // The first monitor counts as the primary: bounds are measured from its corner, so a monitor
    // at root 1920,0 beside one at 0,0 gets x 1920.
    const platform::Rect primary = mons.front().root;
    // The work area (without panels) is given for the whole root window; each monitor gets its
    // share of it.
    platform::Rect work{0, 0, double(conn_->screen()->width_in_pixels),
                        double(conn_->screen()->height_in_pixels)};
    {
        auto* x = conn_->xcb();
        auto r = xcbReply(xcb_get_property_reply(
            x, xcb_get_property(x, 0, conn_->root(), conn_->ewmh()->_NET_WORKAREA, XCB_ATOM_CARDINAL, 0, 4),
            nullptr));
        // Only the first four values (x, y, width, height) are read; 16 bytes means all four are
        // present, else the whole root stands.
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 16) {
            auto* v = static_cast<uint32_t*>(xcb_get_property_value(r.get()));
            work = {double(v[0]), double(v[1]), double(v[2]), double(v[3])};
        }
    }
    const platform::ScreenSpace space{primary};
    for (const auto& m : mons) {
        platform::Screen s;
        s.identifier = m.name;
        s.bounds = {m.root.x - primary.x, m.root.y - primary.y, m.root.width, m.root.height};
        s.frame = space.fromTopDown(m.root);
        s.visibleFrame = space.fromTopDown(intersect(m.root, work));
        out.push_back(s);
    }
    return out;
}

std::optional<platform::Point> X11Displays::pointerLocation() {
    if (conn_->isBroken())
        return std::nullopt;
    auto* x = conn_->xcb();
    auto r = xcbReply(xcb_query_pointer_reply(x, xcb_query_pointer(x, conn_->root()), nullptr));
    if (!r)
        return std::nullopt;
    auto o = globalOrigin(*conn_);
    platform::Point p{r->root_x - o.x, r->root_y - o.y};
    return p;
}

platform::Point X11Displays::windowSystemOrigin() {
    if (conn_->isBroken())
        return {};
    return globalOrigin(*conn_);
}

void X11Displays::warpPointer(platform::Point location) {
    if (conn_->isBroken())
        return;
    auto o = globalOrigin(*conn_);
    xcb_warp_pointer(conn_->xcb(), XCB_WINDOW_NONE, conn_->root(), 0, 0, 0, 0,
                     static_cast<int16_t>(location.x + o.x), static_cast<int16_t>(location.y + o.y));
    conn_->flush();
}

void X11Displays::postGestureEvents(const std::vector<platform::GestureEvent>& events) {
    if (conn_->isBroken())
        return;
    long steps = 0;
    double sign = 0;
    for (const auto& e : events) {
        // Each event whose integer field is 1 counts as one step; the direction comes from the
        // last event with a nonzero double field.
        if (auto p = e.integerFields.find(132); p != e.integerFields.end() && p->second == 1)
            ++steps; // began
        if (auto d = e.doubleFields.find(124); d != e.doubleFields.end() && d->second != 0)
            sign = d->second;
    }
    if (steps == 0 || sign == 0)
        return;
    long count = ewmh::numberOfDesktops(*conn_);
    long current = ewmh::currentDesktop(*conn_);
    // Like a swipe, the move stops at the first or last desktop rather than wrapping.
    long target = std::clamp(current + (sign > 0 ? steps : -steps), 0L, count - 1);
    // At the edge already, the target equals current and no request is sent.
    if (target != current)
        ewmh::requestCurrentDesktop(*conn_, static_cast<uint32_t>(target));
}

} // namespace ovrik::x11
