/*
 * Gives each configuration enum one EnumCases table of case and JSON text, and derives from it the
 * conversions both ways and the list of cases. rawValue and fromRawValue scan that table row by
 * row, and allCases copies its order, so a case's text and its place in the pane are set only by
 * its row. A case added to an enum needs a row in its table: without one, rawValue gives it an
 * empty view and allCases leaves it out.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

// The closed sets of choices in the configuration. Each case has a raw text (its JSON form);
// building from raw text is exact and case-sensitive, and the cases are listed in the order the
// appearance pane shows them.
namespace ovrik {

enum class HUDPlacement { mouseScreen, menuBarScreen };
enum class HUDTheme { system, light, dark };
enum class HUDTint { system, blue, purple, pink, red, orange, green, graphite };
// Each preset's name in the appearance pane and its theme are in the theming layer's list of
// presets, one row per case in this order.
enum class ThemePreset {
    // The theming layer's preset list has one row per case in this order, so a new preset goes in
    // the same place there, here and in the table below.
    followSystem,
    tokyoNight,
    catppuccinMocha,
    gruvbox,
    everforest,
    kanagawa,
    monokaiPro,
    solarizedDark,
    synthwave,
    frostglass,
    emberglass,
    nightglass,
    catppuccinLatte,
    rosePineDawn,
    solarizedLight,
    gruvboxLight,
    custom,
};
enum class PaletteSortOrder { appGrouped, alphabetical, mostUsed };
enum class PaletteMatchScope { titleAndApp, titleOnly, appOnly };

// Left undefined, so rawValue, fromRawValue and allCases compile only for an enum with a
// specialization below.
template <class E> struct EnumCases;

template <> struct EnumCases<HUDPlacement> {
    static constexpr std::array<std::pair<HUDPlacement, std::string_view>, 2> table{{
        {HUDPlacement::mouseScreen, "mouse-screen"},
        {HUDPlacement::menuBarScreen, "menu-bar-screen"},
    }};
};

template <> struct EnumCases<HUDTheme> {
    static constexpr std::array<std::pair<HUDTheme, std::string_view>, 3> table{{
        {HUDTheme::system, "system"},
        {HUDTheme::light, "light"},
        {HUDTheme::dark, "dark"},
    }};
};

template <> struct EnumCases<HUDTint> {
    static constexpr std::array<std::pair<HUDTint, std::string_view>, 8> table{{
        {HUDTint::system, "system"},
        {HUDTint::blue, "blue"},
        {HUDTint::purple, "purple"},
        {HUDTint::pink, "pink"},
        {HUDTint::red, "red"},
        {HUDTint::orange, "orange"},
        {HUDTint::green, "green"},
        {HUDTint::graphite, "graphite"},
    }};
};

template <> struct EnumCases<ThemePreset> {
    // The declared size must equal the row count: any extra slots would be value-initialized to
    // followSystem with empty text, and allCases would list followSystem again.
    static constexpr std::array<std::pair<ThemePreset, std::string_view>, 17> table{{
        {ThemePreset::followSystem, "follow-system"},
        {ThemePreset::tokyoNight, "tokyo-night"},
        {ThemePreset::catppuccinMocha, "catppuccin-mocha"},
        {ThemePreset::gruvbox, "gruvbox"},
        {ThemePreset::everforest, "everforest"},
        {ThemePreset::kanagawa, "kanagawa"},
        {ThemePreset::monokaiPro, "monokai-pro"},
        {ThemePreset::solarizedDark, "solarized-dark"},
        {ThemePreset::synthwave, "synthwave"},
        {ThemePreset::frostglass, "frostglass"},
        {ThemePreset::emberglass, "emberglass"},
        {ThemePreset::nightglass, "nightglass"},
        {ThemePreset::catppuccinLatte, "catppuccin-latte"},
        {ThemePreset::rosePineDawn, "rose-pine-dawn"},
        {ThemePreset::solarizedLight, "solarized-light"},
        {ThemePreset::gruvboxLight, "gruvbox-light"},
        {ThemePreset::custom, "custom"},
    }};
};

template <> struct EnumCases<PaletteSortOrder> {
    static constexpr std::array<std::pair<PaletteSortOrder, std::string_view>, 3> table{{
        {PaletteSortOrder::appGrouped, "app-grouped"},
        {PaletteSortOrder::alphabetical, "alphabetical"},
        {PaletteSortOrder::mostUsed, "most-used"},
    }};
};

template <> struct EnumCases<PaletteMatchScope> {
    static constexpr std::array<std::pair<PaletteMatchScope, std::string_view>, 3> table{{
        {PaletteMatchScope::titleAndApp, "title-and-app"},
        {PaletteMatchScope::titleOnly, "title-only"},
        {PaletteMatchScope::appOnly, "app-only"},
    }};
};

// Returns the text of the first row whose case matches; a value with no row, such as one cast from
// an integer outside the enum, gives an empty view.
template <class E> constexpr std::string_view rawValue(E value) {
    for (const auto& [c, raw] : EnumCases<E>::table)
        if (c == value)
            return raw;
    return {};
}

// Compares whole texts with ==, so "Dark" or " dark" gives nullopt; the first matching row wins,
// so the texts in one table must differ.
template <class E> constexpr std::optional<E> fromRawValue(std::string_view raw) {
    for (const auto& [c, r] : EnumCases<E>::table)
        if (r == raw)
            return c;
    return std::nullopt;
}

// Returns the cases in table order, for example allCases<HUDTheme>() gives {system, light, dark};
// being constexpr, it can fill a fixed array at compile time.
template <class E> constexpr auto allCases() {
    // A constexpr reference, so table.size() can be the array bound on the next line.
    constexpr auto& table = EnumCases<E>::table;
    std::array<E, table.size()> out{};
    for (size_t i = 0; i < table.size(); ++i)
        out[i] = table[i].first;
    return out;
}

} // namespace ovrik
