/*
 * Wraps platform::ScreenSpace for Qt's integer geometry. Each call builds the space from the
 * primary screen's rectangle, converts through doubles, and rounds back only on the way into Qt
 * types.
 */
#include "ui/switcher/ScreenSpace.h"

#include "platform/Geometry.h"

#include <cmath>

namespace ovrik::screen_space {

namespace {
platform::ScreenSpace space(const QRect& primary) {
    return {{double(primary.x()), double(primary.y()), double(primary.width()), double(primary.height())}};
}
} // namespace

ScreenRect fromToolkit(const QRect& rect, const QRect& primary) {
    const auto r = space(primary).fromTopDown(
        platform::Rect{double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())});
    return {r.x, r.y, r.width, r.height};
}

ScreenPoint fromToolkit(const QPoint& point, const QRect& primary) {
    const auto p = space(primary).fromTopDown(platform::Point{double(point.x()), double(point.y())});
    return {p.x, p.y};
}

QRect toToolkit(const ScreenRect& rect, const QRect& primary) {
    const auto r = space(primary).toTopDown({rect.x, rect.y, rect.width, rect.height});
    // std::lround rounds halves away from zero: 12.5 gives 13, −12.5 gives −13.
    return {int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)),
            int(std::lround(r.height))};
}

} // namespace ovrik::screen_space
