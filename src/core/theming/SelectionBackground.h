#pragma once

#include "core/theming/Color.h"
#include "core/theming/LinearGradient.h"

#include <array>
#include <optional>

namespace ovrik {

// What the views draw behind the selected row: a rounded rectangle with continuous corners,
// then its overlay, then two shadows without offset (innermost first).
struct SelectionBackground {
    // Stroked inside the shape: the path is inset by half the line width; butt caps, miter joins.
    struct Stroke {
        LinearGradient gradient;
        double lineWidth = 0;
        double inset = 0;
        double miterLimit = 10;
        bool operator==(const Stroke&) const = default;
    };
    struct Shadow {
        Color color;
        double radius = 0;
        bool operator==(const Shadow&) const = default;
    };

    double cornerRadius = 0;
    // A filled selection: the gradient, with `specular` over it in the plus-lighter blend mode.
    std::optional<LinearGradient> fill;
    std::optional<LinearGradient> specular;
    // An outlined selection: the slot colour, with the stroke over it.
    std::optional<Color> slot;
    std::optional<Stroke> stroke;
    std::array<Shadow, 2> shadows;

    bool operator==(const SelectionBackground&) const = default;
};

} // namespace ovrik
