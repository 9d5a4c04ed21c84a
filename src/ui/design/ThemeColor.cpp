/*
 * Turns a theme Color into a QColor: the palette resolves system colours first, then each channel
 * and the opacity are clamped to 0..1.
 */
#include "ui/design/ThemeColor.h"

#include <algorithm>

namespace ovrik {

QColor toQColor(const Color& color, const SystemPalette& palette) {
    const Color c = palette.resolve(color);
    const auto rgb = c.components();
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(rgb.red)), static_cast<float>(unit(rgb.green)),
                            static_cast<float>(unit(rgb.blue)), static_cast<float>(unit(c.opacity())));
}

} // namespace ovrik
