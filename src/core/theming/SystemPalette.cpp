/*
 * Turns the desktop's reported appearance into concrete RGBA values for the system colours, and
 * keeps one process-wide current palette. from() copies the dark flag, accent and text colours out
 * of a platform appearance. rgba() answers the named hues from one of two fixed tables, chosen by
 * that dark flag, and resolve() swaps a system colour for a fixed sRGB one. current() and
 * setCurrent() share one static palette behind a mutex; follow() sets it once and then again on
 * every change the appearance reports.
 */
#include "core/theming/SystemPalette.h"

#include <mutex>

namespace ovrik {

namespace {

// Maps 0–255 channels to the 0–1 doubles Rgba holds, fully opaque; constexpr so both hue tables
// are built at compile time.
constexpr SystemPalette::Rgba bytes(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0, 1.0};
}

struct Hues {
    SystemPalette::Rgba red, orange, green, blue, purple, pink, indigo, teal, gray;
};
// Both tables must list the nine hues in the field order of Hues, since aggregate initialisation
// is positional.
constexpr Hues lightHues{bytes(255, 59, 48), bytes(255, 149, 0),  bytes(52, 199, 89),
                         bytes(0, 122, 255), bytes(175, 82, 222), bytes(255, 45, 85),
                         bytes(88, 86, 214), bytes(48, 176, 199), bytes(142, 142, 147)};
constexpr Hues darkHues{bytes(255, 69, 58),  bytes(255, 159, 10), bytes(48, 209, 88),
                        bytes(10, 132, 255), bytes(191, 90, 242), bytes(255, 55, 95),
                        bytes(94, 92, 230),  bytes(64, 200, 224), bytes(152, 152, 157)};

// Channels pass through unscaled, so both types must use the same range.
SystemPalette::Rgba fromPlatform(const platform::Rgba& c) {
    return {c.red, c.green, c.blue, c.alpha};
}

// Guards every read and write of the function-local palette, which starts as a default, light
// Look.
std::mutex currentMutex;
SystemPalette& currentStorage() {
    static SystemPalette palette;
    return palette;
}

} // namespace

SystemPalette SystemPalette::from(const platform::SystemAppearance& appearance) {
    Look look;
    look.dark = appearance.isDark();
    look.accent = fromPlatform(appearance.accentColor());
    look.primaryText = fromPlatform(appearance.primaryTextColor());
    look.secondaryText = fromPlatform(appearance.secondaryTextColor());
    return SystemPalette(look);
}

SystemPalette::Rgba SystemPalette::rgba(SystemColor color) const {
    // The table follows the look's dark flag, so a palette switched by inScheme also gets the
    // other scheme's hues.
    const Hues& h = look_.dark ? darkHues : lightHues;
    switch (color) {
    case SystemColor::accent:
        return look_.accent;
    case SystemColor::primaryText:
        return look_.primaryText;
    case SystemColor::secondaryText:
        return look_.secondaryText;
    case SystemColor::red:
        return h.red;
    case SystemColor::orange:
        return h.orange;
    case SystemColor::green:
        return h.green;
    case SystemColor::blue:
        return h.blue;
    case SystemColor::purple:
        return h.purple;
    case SystemColor::pink:
        return h.pink;
    case SystemColor::indigo:
        return h.indigo;
    case SystemColor::teal:
        return h.teal;
    case SystemColor::gray:
        return h.gray;
    }
    // Reached only for a value outside the enum's cases; gives a default Rgba, opaque black.
    return {};
}

Color SystemPalette::resolve(const Color& color) const {
    auto which = color.systemColor();
    if (!which)
        return color;
    Rgba c = rgba(*which);
    // The colour's own opacity multiplies the palette alpha: secondary text at 0.5 with opacity
    // 0.6 ends at 0.3.
    return Color::srgb(c.red, c.green, c.blue, c.alpha * color.opacity_);
}

SystemPalette SystemPalette::inScheme(std::optional<ColorScheme> scheme) const {
    if (!scheme || (*scheme == ColorScheme::dark) == look_.dark)
        return *this;
    Look look = look_;
    look.dark = *scheme == ColorScheme::dark;
    // The accent is kept as reported; only the text colours take fixed values for the new scheme.
    look.primaryText = look.dark ? Rgba{1, 1, 1, 0.85} : Rgba{0, 0, 0, 0.85};
    look.secondaryText = look.dark ? Rgba{1, 1, 1, 0.55} : Rgba{0, 0, 0, 0.5};
    return SystemPalette(look);
}

SystemPalette SystemPalette::current() {
    std::lock_guard lock(currentMutex);
    // Returns a copy made under the lock, so no caller sees a palette half-written by setCurrent.
    return currentStorage();
}

void SystemPalette::setCurrent(const SystemPalette& palette) {
    std::lock_guard lock(currentMutex);
    currentStorage() = palette;
}

std::unique_ptr<platform::SystemAppearance::Observation>
SystemPalette::follow(const std::shared_ptr<platform::SystemAppearance>& appearance) {
    // Set before subscribing, so the palette is current even if no change is ever reported.
    setCurrent(from(*appearance));
    // The callback holds only a weak reference, so it does not keep the appearance alive; after it
    // is gone, reports are ignored.
    std::weak_ptr<platform::SystemAppearance> weak = appearance;
    return appearance->observe([weak] {
        if (auto a = weak.lock())
            setCurrent(from(*a));
    });
}

} // namespace ovrik
