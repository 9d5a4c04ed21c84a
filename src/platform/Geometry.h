#pragma once

namespace ovrik::platform {

// Plain geometry in points. Which space a value is in (the global display space, y downwards,
// or the screen space, y upwards) is said by the interface that hands it out.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;

    Point mid() const { return {x + width / 2, y + height / 2}; }
    bool isZero() const { return x == 0 && y == 0 && width == 0 && height == 0; }
    // Half-open on the far edges, so adjacent rectangles never both contain a point. This is the
    // one edge rule for screens: in the global display space (y down) a screen holds its left
    // and top edges.
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// The one conversion between screen space (y up, origin at the primary screen's bottom-left
// corner) and a y-down space in which the primary screen's frame is `primary`: the global display
// space (where the primary sits at the origin), the X root window's or the toolkit's coordinates.
// Only y flips, about the primary's bottom edge; x shifts by the primary's left edge. A rectangle
// keeps its size, so the edge rule of `Rect::contains` carries over with y reversed: a screen
// holds its left and top edges in either space.
struct ScreenSpace {
    Rect primary;

    Rect fromTopDown(const Rect& r) const {
        return {r.x - primary.x, bottom() - (r.y + r.height), r.width, r.height};
    }
    Point fromTopDown(Point p) const { return {p.x - primary.x, bottom() - p.y}; }
    Rect toTopDown(const Rect& r) const {
        return {r.x + primary.x, bottom() - (r.y + r.height), r.width, r.height};
    }

private:
    double bottom() const { return primary.y + primary.height; }
};

} // namespace ovrik::platform
