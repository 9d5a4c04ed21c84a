#pragma once

#include "core/theming/Color.h"

#include <vector>

namespace ovrik {

// A point in a shape's bounding box: x from the leading (0) to the trailing edge (1), y from the
// top (0) to the bottom (1).
struct UnitPoint {
    double x = 0, y = 0;
    bool operator==(const UnitPoint&) const = default;

    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
};

struct GradientStop {
    Color color;
    double location = 0; // 0...1 along the axis
    bool operator==(const GradientStop&) const = default;
};

struct LinearGradient {
    std::vector<GradientStop> stops;
    UnitPoint start;
    UnitPoint end;
    bool operator==(const LinearGradient&) const = default;

    // Stops spaced evenly from start to end.
    static LinearGradient evenlySpaced(std::vector<Color> colors, UnitPoint start, UnitPoint end);
};

} // namespace ovrik
