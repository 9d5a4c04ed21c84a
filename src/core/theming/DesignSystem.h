#pragma once

#include "core/config/ConfigEnums.h"
#include "core/theming/Color.h"
#include "core/theming/LinearGradient.h"

#include <optional>
#include <string_view>

namespace ovrik {

// The interface's shared palette. The semantic colours are system colours, so they follow the
// desktop's light or dark look when drawn; the brand gradient is fixed. Each constant is made
// once, on first read.
struct DesignSystem {
    struct Colors {
        static const Color& warning();
        static const Color& positive();
        static const Color& fill();
        static const Color& accentFill();
        static const Color& warningFill();
        static const Color& hairline();
    };
    struct Gradients {
        static const LinearGradient& control();
        static const Color& controlSolid();
        static const LinearGradient& brand();
    };
};

// Display properties of the overlay tints: the picker's label and swatch, and the tint colour
// (absent for the desktop's own accent).
std::string_view label(HUDTint tint);
std::optional<Color> color(HUDTint tint);
Color swatch(HUDTint tint);

} // namespace ovrik
