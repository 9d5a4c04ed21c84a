#pragma once

#include "platform/Geometry.h"
#include "platform/x11/X11Connection.h"

#include <string>
#include <vector>
#include <xcb/randr.h>

namespace ovrik::x11 {

struct Monitor {
    std::string name;
    platform::Rect root; // root-window coordinates
    bool primary = false;
};

// The RandR monitors, the primary one first (the whole root window when RandR says nothing).
std::vector<Monitor> monitors(X11Connection& c);

// Where the primary monitor's top-left corner sits in root coordinates. The core's global display
// space starts there, so root coordinates are shifted by it at the edge. Read afresh each time
// (monitors move without telling anyone: `xrandr --setmonitor` sends no event); callers that
// already wait on the server send the request with theirs, which costs no extra round trip.
platform::Point globalOrigin(X11Connection& c);
xcb_randr_get_monitors_cookie_t requestGlobalOrigin(X11Connection& c);
platform::Point globalOrigin(X11Connection& c, xcb_randr_get_monitors_cookie_t request);

} // namespace ovrik::x11
