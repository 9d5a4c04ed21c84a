#pragma once

#include "platform/Geometry.h"
#include "platform/x11/X11Connection.h"

#include <string>
#include <vector>

namespace ovrik::x11 {

struct Monitor {
    std::string name;
    platform::Rect root; // root-window coordinates
    bool primary = false;
};

// The RandR monitors, the primary one first (the whole root window when RandR says nothing).
std::vector<Monitor> monitors(X11Connection& c);

// Where the primary monitor's top-left corner sits in root coordinates. The core's global display
// space starts there, so root coordinates are shifted by it at the edge. Re-read at most once a
// second: monitors rarely move, and window listings ask often.
platform::Point globalOrigin(X11Connection& c);

} // namespace ovrik::x11
