/*
 * Lists the simulated desktop's displays as platform screens and passes pointer moves and gesture
 * bursts to the shared SimDesktop. Each call holds the desktop's mutex for its whole body, so it
 * sees or changes the desktop's displays, pointer and record consistently.
 */
#include "platform/sim/SimDisplays.h"

#include <cstdio>

namespace ovrik::sim {

std::vector<platform::Screen> SimDisplays::screens() {
    std::lock_guard lock(desktop_->mutex_);
    auto& displays = desktop_->displays_;
    if (displays.empty())
        return {};
    // A main index out of range falls back to the first display: with two displays and
    // mainDisplay_ 5, main is 0.
    size_t main = desktop_->mainDisplay_ < displays.size() ? desktop_->mainDisplay_ : 0;
    // The main display sits at the global display space's origin.
    const platform::ScreenSpace space{{0, 0, 0, displays[main].bounds.height}};
    std::vector<platform::Screen> out;
    auto add = [&](const SimDisplay& d) {
        platform::Screen s;
        s.identifier = d.identifier.value_or("");
        s.bounds = d.bounds;
        s.frame = space.fromTopDown(d.bounds);
        s.visibleFrame = d.visibleFrame.value_or(s.frame);
        out.push_back(s);
    };
    // The main display always comes first; the rest follow in their stored order.
    add(displays[main]);
    for (size_t i = 0; i < displays.size(); ++i)
        if (i != main)
            add(displays[i]);
    return out;
}

void SimDisplays::warpPointer(platform::Point location) {
    std::lock_guard lock(desktop_->mutex_);
    char text[64];
    std::snprintf(text, sizeof text, "warp %g,%g", location.x, location.y);
    desktop_->recordLocked(text);
    desktop_->pointer_ = location;
}

void SimDisplays::postGestureEvents(const std::vector<platform::GestureEvent>& events) {
    std::lock_guard lock(desktop_->mutex_);
    desktop_->receiveBurstLocked(events);
}

} // namespace ovrik::sim
