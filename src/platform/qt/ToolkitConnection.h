#pragma once

struct xcb_connection_t;

namespace ovrik::qt {

// The X connection the toolkit makes its windows on; null off X11 or before the application object
// exists.
xcb_connection_t* toolkitXcbConnection();

} // namespace ovrik::qt
