#pragma once

#include "platform/Geometry.h"

#include <functional>
#include <optional>
#include <string>

namespace ovrik {

// The settings window as its controller drives it; the interface layer implements it. Frames
// are the window's outer rectangle, the window manager's title bar and borders included, in the
// desktop's global space (y downwards): a frame kept inside the visible frame keeps the title bar
// within reach. Main thread.
class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;

    virtual platform::Rect frame() const = 0;
    virtual void setFrame(const platform::Rect& frame) = 0;
    virtual void center() = 0;
    // The visible frame of the window's screen, else of the primary screen; none without one.
    virtual std::optional<platform::Rect> visibleFrame() const = 0;
    // Replaces the content with a new settings shell that opens on `initialPaneId`.
    virtual void setContent(const std::optional<std::string>& initialPaneId) = 0;
    virtual bool isMinimized() const = 0;
    virtual void deminimize() = 0;
    // Shows the window on the desktop the user is on, in front of every other application's
    // windows, with the keyboard focus.
    virtual void bringToFront() = 0;

    // The user closed the window; it is hidden, not destroyed.
    std::function<void()> onClose;
    // The user moved or resized the window.
    std::function<void(const platform::Rect&)> onFrameChanged;
    // The window manager has framed the window, once, after it was first shown: from now on
    // frame() includes the decorations, which it could not before.
    std::function<void()> onFramed;
};

} // namespace ovrik
