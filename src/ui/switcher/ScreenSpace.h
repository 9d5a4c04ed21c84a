#pragma once

#include "core/switcher/PanelPlacement.h"

#include <QPoint>
#include <QRect>

namespace ovrik::screen_space {

// The toolkit's global coordinates (y downwards) against screen space, given the primary
// screen's geometry in the toolkit's coordinates: platform::ScreenSpace on the toolkit's types.
ScreenRect fromToolkit(const QRect& rect, const QRect& primary);
ScreenPoint fromToolkit(const QPoint& point, const QRect& primary);
QRect toToolkit(const ScreenRect& rect, const QRect& primary);

} // namespace ovrik::screen_space
