#pragma once

#include "core/switcher/PanelPlacement.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ovrik {

// The window of the App Switcher overlay, as its presentation logic sees it.
class SwitcherPanelSurface {
public:
    virtual ~SwitcherPanelSurface() = default;

    // Applies the model's look to the window: the backing's corner radius and whether it shows,
    // and the colour scheme.
    virtual void syncAppearance() = 0;
    // Places the window; screen space.
    virtual void setFrame(const ScreenRect& frame) = 0;
    // Above ordinary windows (and over full-screen ones).
    virtual bool isFloating() const = 0;
    virtual void makeFloating() = 0;
    // Shown on whichever desktop is active, and left out of window cycling.
    virtual void joinAllDesktops() = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // Whether the window's alpha can be seen at all: without a compositor nothing shows through
    // a window, so its fades need no frames in between, only their ends.
    virtual bool showsAlpha() const { return true; }
    // Shows the window in front without taking the focus or activating the program.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // True when at least part of the window can be seen.
    virtual bool isOnScreen() const = 0;
    virtual uint64_t windowNumber() const = 0;
    // The desktops the window is on, and the active desktop; absent when the system cannot say.
    virtual std::optional<std::vector<uint64_t>> desktopsOfWindow() const = 0;
    virtual std::optional<uint64_t> activeDesktop() const = 0;
    // Releases the hosted view once the window is hidden for good.
    virtual void dropContent() = 0;
};

} // namespace ovrik
