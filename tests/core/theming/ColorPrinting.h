#pragma once

#include "core/theming/Color.h"

#include <ostream>

namespace ovrik {

// Readable failures: kind, hex text and opacity instead of raw bytes.
inline void PrintTo(const Color& c, std::ostream* os) {
    static const char* kinds[] = {"srgb", "white", "black", "clear", "hsb", "system"};
    auto k = c.components();
    *os << kinds[static_cast<int>(c.kind())] << " " << c.hexString() << " (" << k.red << ", " << k.green
        << ", " << k.blue << ") opacity " << c.opacity();
}

} // namespace ovrik
