#pragma once

namespace ovrik::platform {

// Whether translucent windows are composited over what is behind them. Without a compositor the
// transparent parts of a window come out black, so the views keep to opaque shapes. Main thread.
class Compositor {
public:
    virtual ~Compositor() = default;
    // Asked each time a window is made: a compositor may start or stop at any time.
    virtual bool running() = 0;
};

} // namespace ovrik::platform
