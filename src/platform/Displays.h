#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ovrik::platform {

// One screen. `identifier` is the window server's name of the display. `bounds` is in the
// global display space (origin top-left of the main display, y down); `frame` and
// `visibleFrame` (without panels and docks) are in screen space (origin bottom-left of the
// primary screen, y up).
struct Screen {
    std::string identifier;
    Rect bounds;
    Rect frame;
    Rect visibleFrame;
};

// A synthetic gesture event: numbered integer and floating-point fields.
struct GestureEvent {
    std::map<int, int64_t> integerFields;
    std::map<int, double> doubleFields;
    bool operator==(const GestureEvent&) const = default;
};

// Screens, the pointer and synthetic input. Any thread.
class Displays {
public:
    virtual ~Displays() = default;
    // Every active screen, the main (primary) one first.
    virtual std::vector<Screen> screens() = 0;
    // Where the pointer is, in the global display space; absent when it cannot be read.
    virtual std::optional<Point> pointerLocation() = 0;
    // Where the global display space's origin (the main screen's top-left corner) lies in the
    // window system's own coordinates, in which the toolkit places windows. They differ when a
    // screen lies left of or above the main one.
    virtual Point windowSystemOrigin() = 0;
    // Moves the pointer there (global display space) as a jump, without a movement delta.
    virtual void warpPointer(Point location) = 0;
    // Posts the events of one gesture burst, in order, with nothing in between. Each gesture is
    // three events (field 132: phases 1, 2, 4); a burst of n gestures asks the desktop of the
    // display under the pointer to move n desktops, forwards when field 124 is positive. Whether
    // and how far it moves shows only in the current desktop afterwards.
    virtual void postGestureEvents(const std::vector<GestureEvent>& events) = 0;
};

} // namespace ovrik::platform
