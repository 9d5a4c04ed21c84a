/*
 * Builds a gradient whose stops sit at i/(n−1), so three colours land at 0, 0.5 and 1; a single
 * colour sits at 0.
 */
#include "core/theming/LinearGradient.h"

namespace ovrik {

LinearGradient LinearGradient::evenlySpaced(std::vector<Color> colors, UnitPoint start, UnitPoint end) {
    LinearGradient g{{}, start, end};
    const auto n = colors.size();
    for (std::size_t i = 0; i < n; ++i)
        g.stops.push_back({colors[i], n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0});
    return g;
}

} // namespace ovrik
