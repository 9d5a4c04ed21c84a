#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace ovrik {

// The palette's symbols ("magnifyingglass", "hourglass", "macwindow") drawn from the icon theme
// in one colour, at a size in device-independent pixels.
QPixmap paletteSymbol(const QString& name, int size, const QColor& color);

} // namespace ovrik
