#pragma once

#include "platform/Geometry.h"
#include "platform/x11/PropertyReply.h"
#include "platform/x11/X11Connection.h"

#include <optional>
#include <string>
#include <vector>

namespace ovrik::x11 {

// The state a window manager writes on each window it manages (WM_STATE); a window it does not
// manage has none, or Withdrawn.
enum class WmState : uint8_t { none, withdrawn, normal, iconic };

// Everything the backends read of one client window, fetched for many windows at once with
// every request sent before the first reply is awaited (one round trip, not one per property).
struct WindowFacts {
    xcb_window_t window = 0;
    bool exists = false;
    WmState wmState = WmState::none;
    xcb_window_t parent = 0;         // the window it is a child of (a manager's frame, or the root)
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

// The state in a reply to a request for WM_STATE.
WmState wmStateOf(const PropertyReply& reply);

// Only whether each window exists and its WM_STATE, one small request each: for many ids at once,
// of which few may be windows. The other facts are left as they start.
std::vector<WindowFacts> probeStates(X11Connection& c, const std::vector<xcb_window_t>& windows);

} // namespace ovrik::x11
