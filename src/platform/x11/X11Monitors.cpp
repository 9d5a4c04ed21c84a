/*
 * Lists the RandR monitors in root-window coordinates and finds the corner that the global display
 * space is measured from. monitors() puts the primary monitor first and falls back to the whole
 * screen when RandR reports nothing. globalOrigin is split into a request half and a reply half,
 * so a caller can send the request with its own and wait for both together.
 */
#include "platform/x11/X11Monitors.h"

#include "platform/x11/XcbReply.h"

#include <optional>

namespace ovrik::x11 {

std::vector<Monitor> monitors(X11Connection& c) {
    std::vector<Monitor> out;
    auto* x = c.xcb();
    // The 1 asks only for active monitors; this call blocks for the reply.
    auto reply = xcbReply(xcb_randr_get_monitors_reply(x, xcb_randr_get_monitors(x, c.root(), 1), nullptr));
    if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            Monitor m;
            m.root = {double(it.data->x), double(it.data->y), double(it.data->width),
                      double(it.data->height)};
            m.primary = it.data->primary;
            // One more round trip per monitor; if the lookup fails, the name stays empty.
            auto name = xcbReply(xcb_get_atom_name_reply(x, xcb_get_atom_name(x, it.data->name), nullptr));
            if (name)
                m.name.assign(xcb_get_atom_name_name(name.get()),
                              static_cast<size_t>(xcb_get_atom_name_name_length(name.get())));
            if (m.primary)
                out.insert(out.begin(), m);
            else
                out.push_back(m);
        }
    }
    // Reached when the reply failed or listed no monitors, so callers always get at least one
    // entry.
    if (out.empty()) {
        auto* s = c.screen();
        out.push_back({"screen", {0, 0, double(s->width_in_pixels), double(s->height_in_pixels)}, true});
    }
    return out;
}

xcb_randr_get_monitors_cookie_t requestGlobalOrigin(X11Connection& c) {
    return xcb_randr_get_monitors(c.xcb(), c.root(), 1);
}

platform::Point globalOrigin(X11Connection& c, xcb_randr_get_monitors_cookie_t request) {
    auto reply = xcbReply(xcb_randr_get_monitors_reply(c.xcb(), request, nullptr));
    // A failed reply gives the zero point, the same as no monitors.
    if (!reply)
        return {};
    // The primary monitor, else the first, as monitors() orders them; none: the root's corner.
    std::optional<platform::Point> first;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const platform::Point corner{double(it.data->x), double(it.data->y)};
        if (it.data->primary)
            return corner;
        if (!first)
            first = corner;
    }
    return first.value_or(platform::Point{});
}

platform::Point globalOrigin(X11Connection& c) {
    return globalOrigin(c, requestGlobalOrigin(c));
}

} // namespace ovrik::x11
