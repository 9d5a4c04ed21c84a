#pragma once

#include "platform/Geometry.h"
#include "platform/x11/X11Connection.h"

#include <optional>
#include <string>
#include <vector>

namespace ovrik::x11 {

// Everything the backends read of one client window, fetched for many windows at once with
// every request sent before the first reply is awaited (one round trip, not one per property).
struct WindowFacts {
    xcb_window_t window = 0;
    bool exists = false;
    uint32_t pid = 0;                // the owner's process, 0 when the client does not say
    int32_t app = 0;                 // its application's instance id, set by X11Applications
    std::optional<uint32_t> desktop; // ewmh::kAllDesktops when sticky
    bool normalOrDialog = true;
    bool dialog = false;
    bool hidden = false;
    bool fullscreen = false;
    xcb_window_t transientFor = 0;
    std::optional<std::string> title;
    std::string wmClass;                 // class part of WM_CLASS
    std::string wmInstance;              // instance part
    std::optional<platform::Rect> frame; // root coordinates, the manager's frame included
};

// Asks about each window with every request sent before the first reply is awaited. A window
// that is gone answers with `exists` false.
std::vector<WindowFacts> probeWindows(X11Connection& c, const std::vector<xcb_window_t>& windows);

} // namespace ovrik::x11
