/*
 * Defines the shared palette constants and the overlay tint tables. Each accessor keeps its colour
 * or gradient in a function-local static, built on the first call (once only, as the language
 * guarantees) and returned by reference for the rest of the run. The semantic colours are system
 * colours, so each cached value holds only which system colour to use and an opacity factor, and
 * it is resolved against the palette whenever it is drawn. The brand stops are fixed bytes.
 */
#include "core/theming/DesignSystem.h"

namespace ovrik {

const Color& DesignSystem::Colors::warning() {
    static const Color c = Color::system(SystemColor::orange);
    return c;
}
const Color& DesignSystem::Colors::positive() {
    static const Color c = Color::system(SystemColor::green);
    return c;
}
const Color& DesignSystem::Colors::fill() {
    // 0.15 is a factor on the palette's alpha for secondary text, not a final opacity.
    static const Color c = Color::system(SystemColor::secondaryText, 0.15);
    return c;
}
const Color& DesignSystem::Colors::accentFill() {
    static const Color c = Color::system(SystemColor::accent, 0.18);
    return c;
}
const Color& DesignSystem::Colors::warningFill() {
    static const Color c = Color::system(SystemColor::orange, 0.15);
    return c;
}
const Color& DesignSystem::Colors::hairline() {
    static const Color c = Color::system(SystemColor::primaryText, 0.08);
    return c;
}

const LinearGradient& DesignSystem::Gradients::control() {
    // Two colours give stops at 0 and 1, running diagonally from the top-leading to the
    // bottom-trailing corner.
    static const LinearGradient g =
        LinearGradient::evenlySpaced({Color::system(SystemColor::indigo), Color::system(SystemColor::purple)},
                                     UnitPoint::topLeading(), UnitPoint::bottomTrailing());
    return g;
}
const Color& DesignSystem::Gradients::controlSolid() {
    static const Color c = Color::system(SystemColor::indigo);
    return c;
}
const LinearGradient& DesignSystem::Gradients::brand() {
    // Three colours give stops at 0, 0.5 and 1 across the horizontal middle.
    static const LinearGradient g = LinearGradient::evenlySpaced(
        {Color::fromBytes(181, 30, 159), Color::fromBytes(224, 86, 122), Color::fromBytes(249, 136, 56)},
        UnitPoint::leading(), UnitPoint::trailing());
    return g;
}

std::string_view label(HUDTint tint) {
    switch (tint) {
    case HUDTint::system:
        return "Follow System";
    case HUDTint::blue:
        return "Blue";
    case HUDTint::purple:
        return "Purple";
    case HUDTint::pink:
        return "Pink";
    case HUDTint::red:
        return "Red";
    case HUDTint::orange:
        return "Orange";
    case HUDTint::green:
        return "Green";
    case HUDTint::graphite:
        return "Graphite";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

std::optional<Color> color(HUDTint tint) {
    switch (tint) {
    case HUDTint::system:
        // No colour: the overlay follows the desktop accent.
        return std::nullopt;
    case HUDTint::blue:
        return Color::system(SystemColor::blue);
    case HUDTint::purple:
        return Color::system(SystemColor::purple);
    case HUDTint::pink:
        return Color::system(SystemColor::pink);
    case HUDTint::red:
        return Color::system(SystemColor::red);
    case HUDTint::orange:
        return Color::system(SystemColor::orange);
    case HUDTint::green:
        return Color::system(SystemColor::green);
    case HUDTint::graphite:
        // Graphite maps to the palette's gray.
        return Color::system(SystemColor::gray);
    }
    return std::nullopt;
}

Color swatch(HUDTint tint) {
    // The picker shows the system accent as the swatch for "Follow System".
    return color(tint).value_or(Color::system(SystemColor::accent));
}

} // namespace ovrik
