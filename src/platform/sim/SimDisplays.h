#pragma once

#include "platform/Displays.h"
#include "platform/sim/SimDesktop.h"

#include <memory>

namespace ovrik::sim {

// The screens and pointer of the simulated desktop. A gesture burst moves the desktop of the
// display under the pointer by one desktop per gesture, in the burst's direction, after
// `SimSwitching::swipeDelay` (or as scripted with `SimDesktop::scriptSwipes`).
class SimDisplays : public platform::Displays {
public:
    explicit SimDisplays(std::shared_ptr<SimDesktop> desktop) : desktop_(std::move(desktop)) {}

    std::vector<platform::Screen> screens() override;
    std::optional<platform::Point> pointerLocation() override { return desktop_->pointer(); }
    // The simulated window system's coordinates are the global display space.
    platform::Point windowSystemOrigin() override { return {}; }
    void warpPointer(platform::Point location) override;
    void postGestureEvents(const std::vector<platform::GestureEvent>& events) override;

private:
    std::shared_ptr<SimDesktop> desktop_;
};

} // namespace ovrik::sim
