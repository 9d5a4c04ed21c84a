#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovrik {

// Colours whose value depends on the desktop's current look (light or dark, the user's accent).
// They are resolved through SystemPalette::current() whenever their components are read.
enum class SystemColor {
    accent,
    primaryText,
    secondaryText,
    red,
    orange,
    green,
    blue,
    purple,
    pink,
    indigo,
    teal,
    gray,
};

// A colour as the theme model sees it. Equality is exact: two colours are equal when they were
// made the same way from equal components (a fixed sRGB white is not the named white).
class Color {
public:
    enum class Kind {
        srgb,  // fixed sRGB components and an opacity
        white, // the named colours
        black,
        clear,
        hsb,    // hue, saturation, brightness in device RGB: what a hue rotation gives
        system, // a SystemColor, resolved when read
    };

    struct Components {
        double red = 0, green = 0, blue = 0;
        bool operator==(const Components&) const = default;
    };
    struct Hsb {
        double hue = 0, saturation = 0, brightness = 0, alpha = 1;
    };

    // Black, so that aggregates holding colours can be default-constructed.
    Color() = default;

    static Color srgb(double red, double green, double blue, double opacity = 1.0);
    // Three sRGB bytes at opacity 1.
    static Color fromBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    static Color white() { return named(Kind::white); }
    static Color black() { return named(Kind::black); }
    static Color clear() { return named(Kind::clear); }
    static Color hsb(double hue, double saturation, double brightness, double alpha = 1.0);
    static Color system(SystemColor which, double opacity = 1.0);

    // "RRGGBB", "RGB" or "RRGGBBAA", with or without one leading "#", white space around it
    // ignored. No colour for anything else.
    static std::optional<Color> fromHex(std::string_view text);

    Kind kind() const { return kind_; }
    std::optional<SystemColor> systemColor() const;
    // This colour with its opacity multiplied by `factor`.
    Color withOpacity(double factor) const;
    // Opacity as drawn (a system colour's own alpha included).
    double opacity() const;

    // sRGB components, unclamped; black when the colour has none.
    Components components() const;
    // Hue (0...1), saturation, brightness and alpha in device RGB (treated as sRGB here).
    Hsb hsbComponents() const;
    // Each component ×255, halves away from zero, clamped to 0...255.
    std::array<std::uint8_t, 3> sRGBBytes() const;
    // "#RRGGBB", upper case; opacity is ignored.
    std::string hexString() const;
    // WCAG 2.0 relative luminance.
    double relativeLuminance() const;
    // WCAG contrast ratio: symmetric, at least 1.
    double contrastRatio(const Color& other) const;
    // Moves `fraction` (clamped to 0...1) of the way toward `toward`; always opaque.
    Color blended(const Color& toward, double fraction) const;
    // Rotates the hue by `degrees`, keeping saturation, brightness and alpha.
    Color hueRotated(double degrees) const;

    bool operator==(const Color&) const = default;

private:
    friend class SystemPalette;
    static Color named(Kind kind);

    Kind kind_ = Kind::black;
    // srgb: red, green, blue; hsb: hue, saturation, brightness; named: their fixed components.
    double a_ = 0, b_ = 0, c_ = 0;
    double opacity_ = 1;
    SystemColor system_ = SystemColor::accent;
};

// The byte of one colour component: ×255, halves away from zero, clamped to 0...255 (not a
// number counts as 0).
std::uint8_t componentByte(double component);

} // namespace ovrik
