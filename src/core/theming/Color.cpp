/*
 * Implements the theme colour value: each Color stores a kind, three raw components and an
 * opacity, and converts only when read. components() is the hub: sRGB and named kinds return their
 * stored values, HSB kinds go through rgbOf, and system kinds are looked up in
 * SystemPalette::current() on every call, so they follow the live palette. Bytes, hex text,
 * luminance, contrast, blending and hue rotation all build on components(). blended and hueRotated
 * return new srgb or hsb colours, which fixes a system colour as it is at the moment of the call.
 * fromHex parses text through parseHex64 and ends in fromBytes or srgb.
 */
#include "core/theming/Color.h"

#include "core/text/Text.h"
#include "core/theming/SystemPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ovrik {

namespace {

// Undoes the sRGB transfer curve with the WCAG 2.0 threshold and exponent, so the luminance
// weights apply to linear light.
double linearised(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Gives the value of one hex digit in either case, or -1 for any other character, which the parser
// treats as rejection.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An unsigned 64-bit hexadecimal number: one optional sign ("-" only for zero), at least one
// digit, nothing else, no overflow.
std::optional<std::uint64_t> parseHex64(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Rejects before shifting: a value above UINT64_MAX >> 4 would lose its top nibble when
        // moved left four bits, so a seventeenth significant digit fails rather than wraps.
        if (value > (UINT64_MAX >> 4))
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

Color::Hsb hsbOf(Color::Components c, double alpha) {
    double maxC = std::max({c.red, c.green, c.blue});
    double minC = std::min({c.red, c.green, c.blue});
    double delta = maxC - minC;
    Color::Hsb out;
    out.brightness = maxC;
    // Black has no saturation; the check avoids dividing by zero.
    out.saturation = maxC != 0 ? delta / maxC : 0;
    out.alpha = alpha;
    // Greys keep hue 0.
    if (delta == 0)
        return out;
    double h;
    // Ties go to red first, then green. Magenta (1, 0, 1) takes the red branch: h = (0 − 1)/1 =
    // −1, then /6 and +1 give about 0.833.
    if (maxC == c.red)
        h = (c.green - c.blue) / delta;
    else if (maxC == c.green)
        h = 2 + (c.blue - c.red) / delta;
    else
        h = 4 + (c.red - c.green) / delta;
    h /= 6;
    if (h < 0)
        h += 1;
    out.hue = h;
    return out;
}

Color::Components rgbOf(double hue, double saturation, double brightness) {
    if (saturation == 0)
        return {brightness, brightness, brightness};
    if (!std::isfinite(hue))
        hue = 0;
    // Keeps only the fractional part of the hue, so 1.25 and 0.25 land in the same sector, then
    // scales it to 0...6.
    double h = (hue - std::floor(hue)) * 6;
    // The % 6 catches h reaching 6 when a hue just below 1 rounds up. That maps to sector 0 with f
    // = 0, which gives pure hue 0 again.
    int sector = static_cast<int>(h) % 6;
    double f = h - std::floor(h);
    double p = brightness * (1 - saturation);
    double q = brightness * (1 - saturation * f);
    double t = brightness * (1 - saturation * (1 - f));
    switch (sector) {
    case 0:
        return {brightness, t, p};
    case 1:
        return {q, brightness, p};
    case 2:
        return {p, brightness, t};
    case 3:
        return {p, q, brightness};
    case 4:
        return {t, p, brightness};
    default:
        return {brightness, p, q};
    }
}

} // namespace

// std::round takes halves away from zero, so a component of 0.5/255 becomes byte 1.
std::uint8_t componentByte(double component) {
    double v = std::round(component * 255.0);
    if (!(v > 0))
        return 0; // also not a number
    if (v >= 255)
        return 255;
    return static_cast<std::uint8_t>(v);
}

Color Color::named(Kind kind) {
    Color c;
    c.kind_ = kind;
    // Named white stores components 1. Black and clear keep the zero defaults, and only clear
    // drops its opacity to 0.
    if (kind == Kind::white)
        c.a_ = c.b_ = c.c_ = 1;
    if (kind == Kind::clear)
        c.opacity_ = 0;
    return c;
}

Color Color::srgb(double red, double green, double blue, double opacity) {
    Color c;
    c.kind_ = Kind::srgb;
    c.a_ = red;
    c.b_ = green;
    c.c_ = blue;
    c.opacity_ = opacity;
    return c;
}

Color Color::fromBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return srgb(red / 255.0, green / 255.0, blue / 255.0, 1.0);
}

Color Color::hsb(double hue, double saturation, double brightness, double alpha) {
    Color c;
    c.kind_ = Kind::hsb;
    c.a_ = hue;
    c.b_ = saturation;
    c.c_ = brightness;
    c.opacity_ = alpha;
    return c;
}

Color Color::system(SystemColor which, double opacity) {
    Color c;
    c.kind_ = Kind::system;
    c.system_ = which;
    c.opacity_ = opacity;
    return c;
}

std::optional<Color> Color::fromHex(std::string_view text) {
    std::string s = text::trimmed(text);
    if (!s.empty() && s.front() == '#')
        s.erase(0, 1);
    // Anything outside ASCII cannot be a digit or a sign, so counting bytes counts characters
    // for every text that can parse.
    if (std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    // The short form doubles each digit: "F80" becomes "FF8800".
    if (s.size() == 3)
        s = {s[0], s[0], s[1], s[1], s[2], s[2]};
    auto value = parseHex64(s);
    if (!value)
        return std::nullopt;
    std::uint64_t v = *value;
    // Six digits are RRGGBB at opacity 1. Eight add a trailing opacity byte, so "11223344" has
    // opacity 0x44 / 255.
    if (s.size() == 6)
        return fromBytes(static_cast<std::uint8_t>((v >> 16) & 0xFF),
                         static_cast<std::uint8_t>((v >> 8) & 0xFF), static_cast<std::uint8_t>(v & 0xFF));
    if (s.size() == 8)
        return srgb(static_cast<double>((v >> 24) & 0xFF) / 255.0,
                    static_cast<double>((v >> 16) & 0xFF) / 255.0,
                    static_cast<double>((v >> 8) & 0xFF) / 255.0, static_cast<double>(v & 0xFF) / 255.0);
    // Any other length has no colour.
    return std::nullopt;
}

std::optional<SystemColor> Color::systemColor() const {
    if (kind_ == Kind::system)
        return system_;
    return std::nullopt;
}

Color Color::withOpacity(double factor) const {
    Color c = *this;
    c.opacity_ *= factor;
    return c;
}

double Color::opacity() const {
    // A system colour's stored opacity is a factor on the palette's own alpha: 0.18 over a palette
    // alpha of 0.5 draws at 0.09.
    if (kind_ == Kind::system)
        return SystemPalette::current().rgba(system_).alpha * opacity_;
    return opacity_;
}

Color::Components Color::components() const {
    switch (kind_) {
    case Kind::srgb:
    case Kind::white:
    case Kind::black:
    case Kind::clear:
        return {a_, b_, c_};
    case Kind::hsb:
        return rgbOf(a_, b_, c_);
    case Kind::system: {
        auto c = SystemPalette::current().rgba(system_);
        return {c.red, c.green, c.blue};
    }
    }
    // Reached only for a kind outside the enumerators; gives black.
    return {};
}

Color::Hsb Color::hsbComponents() const {
    // Alpha comes from opacity(), so a system colour's palette alpha is included.
    return hsbOf(components(), opacity());
}

std::array<std::uint8_t, 3> Color::sRGBBytes() const {
    auto c = components();
    return {componentByte(c.red), componentByte(c.green), componentByte(c.blue)};
}

std::string Color::hexString() const {
    auto b = sRGBBytes();
    char buf[8];
    // Eight bytes hold the '#', six hex digits and the terminator; each byte prints in exactly two
    // digits.
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", b[0], b[1], b[2]);
    return buf;
}

double Color::relativeLuminance() const {
    auto c = components();
    return 0.2126 * linearised(c.red) + 0.7152 * linearised(c.green) + 0.0722 * linearised(c.blue);
}

double Color::contrastRatio(const Color& other) const {
    double l1 = relativeLuminance();
    double l2 = other.relativeLuminance();
    // The 0.05 offsets keep black on black finite at a ratio of 1; white on black gives 1.05 /
    // 0.05 = 21.
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

Color Color::blended(const Color& toward, double fraction) const {
    // Both colours are read through components(), so system colours are resolved in the current
    // palette. The result is a fixed srgb colour, and both opacities are dropped.
    auto s = components();
    auto o = toward.components();
    double t = fraction;
    if (t <= 0)
        t = 0;
    if (t > 1)
        t = 1;
    return srgb(s.red + (o.red - s.red) * t, s.green + (o.green - s.green) * t,
                s.blue + (o.blue - s.blue) * t, 1.0);
}

Color Color::hueRotated(double degrees) const {
    Hsb h = hsbComponents();
    double hue = h.hue + degrees / 360.0;
    // Wraps the hue into 0...1: 0.9 + 90/360 = 1.15 becomes 0.15, and −0.3 becomes 0.7 after the
    // trunc and the +1.
    hue = hue - std::trunc(hue);
    if (hue < 0)
        hue += 1;
    return hsb(hue, h.saturation, h.brightness, h.alpha);
}

} // namespace ovrik
