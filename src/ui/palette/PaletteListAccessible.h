#pragma once

class QWidget;

namespace ovrik {

// Lets assistive technologies see the palette's painted rows: each row is a button named by its
// window title and application name, marked selected when highlighted, whose press picks it.
// Installed once, before the first list is shown.
void installPaletteListAccessibility();

} // namespace ovrik
