#pragma once

#include "core/theming/Color.h"
#include "core/theming/SystemPalette.h"

#include <QColor>

namespace ovrik {

// A theme colour in the toolkit's terms; system colours take their value from `palette`.
QColor toQColor(const Color& color, const SystemPalette& palette = SystemPalette::current());

} // namespace ovrik
