#pragma once

#include "platform/Displays.h"
#include "platform/x11/X11Connection.h"

#include <memory>

namespace ovrik::x11 {

// Screens are the RandR monitors; the pointer is the core pointer. A burst of desktop-swipe
// gestures of n steps becomes one request for the desktop n to the right or left, since EWMH
// managers switch desktops on request rather than on gestures.
class X11Displays : public platform::Displays {
public:
    explicit X11Displays(std::shared_ptr<X11Connection> conn) : conn_(std::move(conn)) {}

    std::vector<platform::Screen> screens() override;
    std::optional<platform::Point> pointerLocation() override;
    // The main monitor's top-left corner on the root window.
    platform::Point windowSystemOrigin() override;
    void warpPointer(platform::Point location) override;
    void postGestureEvents(const std::vector<platform::GestureEvent>& events) override;

private:
    std::shared_ptr<X11Connection> conn_;
};

} // namespace ovrik::x11
