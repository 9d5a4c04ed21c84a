#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace ovrik {

// The palette's symbols ("magnifyingglass", "hourglass", "macwindow") from the interface's one
// symbol catalog, in one colour, at a size in device-independent pixels; a transparent square
// when the catalog cannot draw the name.
QPixmap paletteSymbol(const QString& name, int size, const QColor& color);

} // namespace ovrik
