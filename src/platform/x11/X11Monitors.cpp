#include "platform/x11/X11Monitors.h"

#include "platform/x11/XcbReply.h"

#include <chrono>
#include <mutex>
#include <xcb/randr.h>

namespace ovrik::x11 {

std::vector<Monitor> monitors(X11Connection& c) {
    std::vector<Monitor> out;
    auto* x = c.xcb();
    auto reply = xcbReply(xcb_randr_get_monitors_reply(x, xcb_randr_get_monitors(x, c.root(), 1), nullptr));
    if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            Monitor m;
            m.root = {double(it.data->x), double(it.data->y), double(it.data->width),
                      double(it.data->height)};
            m.primary = it.data->primary;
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
    if (out.empty()) {
        auto* s = c.screen();
        out.push_back({"screen", {0, 0, double(s->width_in_pixels), double(s->height_in_pixels)}, true});
    }
    return out;
}

platform::Point globalOrigin(X11Connection& c) {
    static std::mutex m;
    static std::chrono::steady_clock::time_point at{};
    static platform::Point origin;
    static const X11Connection* forConn = nullptr;
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m);
        if (forConn == &c && now - at < std::chrono::seconds(1))
            return origin;
    }
    auto mons = monitors(c);
    platform::Point o{mons.front().root.x, mons.front().root.y};
    std::lock_guard lock(m);
    origin = o;
    at = now;
    forConn = &c;
    return o;
}

} // namespace ovrik::x11
