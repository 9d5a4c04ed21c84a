/*
 * Builds the built-in themes from one constexpr table of rows, each row holding a preset case, its
 * label and an optional seed of hex strings. A compile-time check ties the table to the
 * configuration's enum, row for row. On first use, entries() turns each seeded row into a Theme
 * through Theme::fromSeed and keeps the results in one static array. The lookups and the named
 * Theme accessors all search that array.
 */
#include "core/theming/ThemePresets.h"

#include <array>

namespace ovrik {

namespace {

// What a built-in theme is made from; the rest of its colours are derived.
struct Seed {
    // Each string must parse with Color::fromHex, because hex() takes the result as present.
    const char* background;
    const char* accent;
    const char* accentEnd;
    const char* marker = nullptr; // nothing: the default marker of a dark or light background
    bool translucent = false;
};

// Names the fifth Seed field in the rows, so glass rows read as translucent.
constexpr bool glass = true;

struct Row {
    ThemePreset preset;
    std::string_view label;
    // No seed means the row has no built-in theme.
    std::optional<Seed> seed;
};

// The one list of presets. A new preset is a case (with its raw name) in the configuration's
// enum, which knows nothing of themes, and a row here, at the same place.
constexpr Row rows[] = {
    {ThemePreset::followSystem, "Follow System", std::nullopt},
    {ThemePreset::tokyoNight, "Tokyo Night", Seed{"#1A1B26", "#7AA2F7", "#BB9AF7"}},
    {ThemePreset::catppuccinMocha, "Catppuccin Mocha", Seed{"#1E1E2E", "#CBA6F7", "#F5C2E7"}},
    {ThemePreset::gruvbox, "Gruvbox", Seed{"#282828", "#FE8019", "#FABD2F"}},
    {ThemePreset::everforest, "Everforest", Seed{"#2D353B", "#A7C080", "#83C092", "#DBBC7F"}},
    {ThemePreset::kanagawa, "Kanagawa", Seed{"#1F1F28", "#FF5D62", "#FFA066"}},
    {ThemePreset::monokaiPro, "Monokai Pro", Seed{"#2D2A2E", "#FFD866", "#FC9867"}},
    {ThemePreset::solarizedDark, "Solarized Dark", Seed{"#002B36", "#2AA198", "#268BD2", "#B58900"}},
    {ThemePreset::synthwave, "Synthwave", Seed{"#241B2F", "#FF7EDB", "#A688FA"}},
    {ThemePreset::frostglass, "Frostglass", Seed{"#1E2A33", "#38BDF8", "#818CF8", nullptr, glass}},
    {ThemePreset::emberglass, "Emberglass", Seed{"#2A1E1C", "#FB923C", "#F87171", nullptr, glass}},
    {ThemePreset::nightglass, "Nightglass", Seed{"#171A21", "#A78BFA", "#F472B6", nullptr, glass}},
    {ThemePreset::catppuccinLatte, "Catppuccin Latte", Seed{"#EFF1F5", "#8839EF", "#EA76CB"}},
    {ThemePreset::rosePineDawn, "Rosé Pine Dawn", Seed{"#FAF4ED", "#B4637A", "#D7827E"}},
    {ThemePreset::solarizedLight, "Solarized Light", Seed{"#FDF6E3", "#268BD2", "#2AA198"}},
    {ThemePreset::gruvboxLight, "Gruvbox Light", Seed{"#FBF1C7", "#AF3A03", "#B57614"}},
    {ThemePreset::custom, "Custom", std::nullopt},
};

// Runs at compile time. A missing, extra or misplaced row fails the static_assert below, so row i
// is always case i.
constexpr bool oneRowPerCaseInOrder() {
    constexpr auto cases = allCases<ThemePreset>();
    if (std::size(rows) != cases.size())
        return false;
    for (size_t i = 0; i < cases.size(); ++i)
        if (rows[i].preset != cases[i])
            return false;
    return true;
}
static_assert(oneRowPerCaseInOrder(), "every preset has one row, in the order of the configuration's cases");

Color hex(const char* text) {
    return *Color::fromHex(text);
}

// Every preset gets width 1, no fill and the glow, and its gradient end is always given. fromSeed
// derives the marker only for rows that lack one.
Theme themeOf(const Seed& s) {
    ThemeSeed seed;
    seed.background = hex(s.background);
    seed.accent = hex(s.accent);
    seed.accentEnd = hex(s.accentEnd);
    if (s.marker)
        seed.marker = hex(s.marker);
    seed.translucent = s.translucent;
    seed.borderWidth = 1;
    seed.selectionFilled = false;
    seed.selectionGlow = true;
    return Theme::fromSeed(seed);
}

using Entries = std::array<ThemePresetEntry, std::size(rows)>;

// A function-local static: made once, on first use, safely under concurrent first reads, and
// never moved afterwards, so references to its themes stay good.
const Entries& entries() {
    // The lambda runs once; the array is value-initialised and then each slot is assigned.
    static const Entries all = [] {
        Entries out{};
        for (size_t i = 0; i < out.size(); ++i) {
            const Row& row = rows[i];
            out[i] = {row.preset, row.label, row.seed ? std::optional(themeOf(*row.seed)) : std::nullopt};
        }
        return out;
    }();
    return all;
}

// A linear search. With one row per case, it returns null only for a value outside the enum's
// cases.
const ThemePresetEntry* find(ThemePreset preset) {
    for (const ThemePresetEntry& entry : entries())
        if (entry.preset == preset)
            return &entry;
    return nullptr;
}

const Theme& presetTheme(ThemePreset preset) {
    // For seeded presets only: both the row and its theme must exist, and the named accessors
    // below pass only such presets.
    return *find(preset)->theme;
}

} // namespace

std::span<const ThemePresetEntry> themePresets() {
    return entries();
}

std::optional<Theme> builtIn(ThemePreset preset) {
    const ThemePresetEntry* entry = find(preset);
    // A copy of the theme; empty for unseeded rows and for unknown values.
    return entry ? entry->theme : std::nullopt;
}

std::string_view label(ThemePreset preset) {
    const ThemePresetEntry* entry = find(preset);
    // Empty text for a value with no row.
    return entry ? entry->label : std::string_view();
}

std::optional<ColorScheme> colorScheme(HUDTheme theme) {
    switch (theme) {
    case HUDTheme::system:
        return std::nullopt;
    case HUDTheme::light:
        return ColorScheme::light;
    case HUDTheme::dark:
        return ColorScheme::dark;
    }
    // Reached only for a value outside the enum's three cases.
    return std::nullopt;
}

// The presets' own themes under their names, for code that means one in particular.
const Theme& Theme::tokyoNight() {
    return presetTheme(ThemePreset::tokyoNight);
}
// The same object as tokyoNight(), so legacy codes fall back to that preset's row.
const Theme& Theme::midnight() {
    return tokyoNight();
}
const Theme& Theme::catppuccinMocha() {
    return presetTheme(ThemePreset::catppuccinMocha);
}
const Theme& Theme::gruvbox() {
    return presetTheme(ThemePreset::gruvbox);
}
const Theme& Theme::everforest() {
    return presetTheme(ThemePreset::everforest);
}
const Theme& Theme::kanagawa() {
    return presetTheme(ThemePreset::kanagawa);
}
const Theme& Theme::monokaiPro() {
    return presetTheme(ThemePreset::monokaiPro);
}
const Theme& Theme::solarizedDark() {
    return presetTheme(ThemePreset::solarizedDark);
}
const Theme& Theme::synthwave() {
    return presetTheme(ThemePreset::synthwave);
}
const Theme& Theme::frostglass() {
    return presetTheme(ThemePreset::frostglass);
}
const Theme& Theme::emberglass() {
    return presetTheme(ThemePreset::emberglass);
}
const Theme& Theme::nightglass() {
    return presetTheme(ThemePreset::nightglass);
}
const Theme& Theme::catppuccinLatte() {
    return presetTheme(ThemePreset::catppuccinLatte);
}
const Theme& Theme::rosePineDawn() {
    return presetTheme(ThemePreset::rosePineDawn);
}
const Theme& Theme::solarizedLight() {
    return presetTheme(ThemePreset::solarizedLight);
}
const Theme& Theme::gruvboxLight() {
    return presetTheme(ThemePreset::gruvboxLight);
}

} // namespace ovrik
