#pragma once

#include "core/switcher/PanelPlacement.h"

#include <QPoint>
#include <QRect>

namespace ovrik::screen_space {

// The toolkit's global coordinates (origin at the top-left, y downwards) against screen space
// (origin at the bottom-left of the primary screen, y upwards), given the primary screen's
// geometry in the toolkit's coordinates.
ScreenRect fromToolkit(const QRect& rect, const QRect& primary);
ScreenPoint fromToolkit(const QPoint& point, const QRect& primary);
QRect toToolkit(const ScreenRect& rect, const QRect& primary);

} // namespace ovrik::screen_space
