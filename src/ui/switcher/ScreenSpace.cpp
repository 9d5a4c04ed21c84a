#include "ui/switcher/ScreenSpace.h"

#include <cmath>

namespace ovrik::screen_space {

namespace {
// The toolkit's y of the primary screen's bottom edge, which is screen space's y = 0.
double baseline(const QRect& primary) {
    return primary.y() + primary.height();
}
} // namespace

ScreenRect fromToolkit(const QRect& rect, const QRect& primary) {
    return {static_cast<double>(rect.x() - primary.x()), baseline(primary) - (rect.y() + rect.height()),
            static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

ScreenPoint fromToolkit(const QPoint& point, const QRect& primary) {
    return {static_cast<double>(point.x() - primary.x()), baseline(primary) - point.y()};
}

QRect toToolkit(const ScreenRect& rect, const QRect& primary) {
    const auto x = static_cast<int>(std::lround(rect.x + primary.x()));
    const auto y = static_cast<int>(std::lround(baseline(primary) - rect.y - rect.height));
    return {x, y, static_cast<int>(std::lround(rect.width)), static_cast<int>(std::lround(rect.height))};
}

} // namespace ovrik::screen_space
