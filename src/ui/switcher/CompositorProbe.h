#pragma once

namespace ovrik {

// Whether translucent windows are composited over what is behind them. On X11 that takes a
// compositing manager (the owner of the _NET_WM_CM_S<screen> selection); without one, the
// transparent parts of a window come out black. Other platforms composite themselves.
bool compositorRunning();

} // namespace ovrik
