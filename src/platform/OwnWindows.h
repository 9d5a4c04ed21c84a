#pragma once

#include <cstdint>

namespace ovrik::platform {

// What the window system does for the program's own ordinary windows beyond what the toolkit
// offers. Main thread.
class OwnWindows {
public:
    virtual ~OwnWindows() = default;
    // Moves a shown top-level window of ours (its native id) to the desktop the user is on and
    // makes it the active window, as a request made for the user, so that the window manager's
    // focus-stealing prevention lets it through.
    virtual void bringForward(uint64_t nativeWindow) = 0;
};

} // namespace ovrik::platform
