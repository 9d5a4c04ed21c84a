#pragma once

// Stand-in for the window-geometry type of the window services, until they publish theirs;
// then this file goes and their header is included instead.

namespace ovrik {

// A window's frame in the global display space (points, origin top-left of the main display).
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

} // namespace ovrik
