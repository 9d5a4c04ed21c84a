/*
 * Defines the built-in themes. Each one is a seed of background, accent and accent-end colours,
 * with an optional marker and translucency, expanded by Theme::fromSeed. All of them share border
 * width 1 and an outlined, glowing selection rather than a filled one. Only the three glass themes
 * set translucency. Each accessor builds its theme once and then returns that same object, and
 * midnight is another name for Tokyo Night.
 */
#include "core/theming/Theme.h"

namespace ovrik {

namespace {

// Dereferences the parse result, so every string passed here must be one that fromHex accepts.
Color hex(const char* text) {
    return *Color::fromHex(text);
}

Theme builtIn(const char* background, const char* accent, const char* accentEnd, const char* marker = nullptr,
              bool translucent = false) {
    ThemeSeed seed;
    seed.background = hex(background);
    seed.accent = hex(accent);
    seed.accentEnd = hex(accentEnd);
    // Without a marker the seed's marker stays unset, and the choice is left to fromSeed.
    if (marker)
        seed.marker = hex(marker);
    seed.translucent = translucent;
    seed.borderWidth = 1;
    seed.selectionFilled = false;
    seed.selectionGlow = true;
    return Theme::fromSeed(seed);
}

// Names the translucent argument at the calls of the glass themes.
constexpr bool glass = true;

} // namespace

// Function-local statics: made once, on first use, safely under concurrent first reads.
const Theme& Theme::tokyoNight() {
    static const Theme t = builtIn("#1A1B26", "#7AA2F7", "#BB9AF7");
    return t;
}
const Theme& Theme::midnight() {
    // Returns Tokyo Night's own instance rather than building a second theme.
    return tokyoNight();
}
const Theme& Theme::catppuccinMocha() {
    static const Theme t = builtIn("#1E1E2E", "#CBA6F7", "#F5C2E7");
    return t;
}
const Theme& Theme::gruvbox() {
    static const Theme t = builtIn("#282828", "#FE8019", "#FABD2F");
    return t;
}
const Theme& Theme::everforest() {
    static const Theme t = builtIn("#2D353B", "#A7C080", "#83C092", "#DBBC7F");
    return t;
}
const Theme& Theme::kanagawa() {
    static const Theme t = builtIn("#1F1F28", "#FF5D62", "#FFA066");
    return t;
}
const Theme& Theme::monokaiPro() {
    static const Theme t = builtIn("#2D2A2E", "#FFD866", "#FC9867");
    return t;
}
const Theme& Theme::solarizedDark() {
    static const Theme t = builtIn("#002B36", "#2AA198", "#268BD2", "#B58900");
    return t;
}
const Theme& Theme::synthwave() {
    static const Theme t = builtIn("#241B2F", "#FF7EDB", "#A688FA");
    return t;
}
const Theme& Theme::frostglass() {
    static const Theme t = builtIn("#1E2A33", "#38BDF8", "#818CF8", nullptr, glass);
    return t;
}
const Theme& Theme::emberglass() {
    static const Theme t = builtIn("#2A1E1C", "#FB923C", "#F87171", nullptr, glass);
    return t;
}
const Theme& Theme::nightglass() {
    static const Theme t = builtIn("#171A21", "#A78BFA", "#F472B6", nullptr, glass);
    return t;
}
const Theme& Theme::catppuccinLatte() {
    static const Theme t = builtIn("#EFF1F5", "#8839EF", "#EA76CB");
    return t;
}
const Theme& Theme::rosePineDawn() {
    static const Theme t = builtIn("#FAF4ED", "#B4637A", "#D7827E");
    return t;
}
const Theme& Theme::solarizedLight() {
    static const Theme t = builtIn("#FDF6E3", "#268BD2", "#2AA198");
    return t;
}
const Theme& Theme::gruvboxLight() {
    static const Theme t = builtIn("#FBF1C7", "#AF3A03", "#B57614");
    return t;
}

} // namespace ovrik
