/*
 * Turns a configured appearance into what an overlay draws. The preset picks a theme:
 * follow-system picks none and is built from desktop colours, custom decodes a paste code, and the
 * rest come from builtIn. A chosen theme is first made legible. The appearance's optional
 * overrides then replace its border width, translucency and selection style. Both paths end by
 * making the selection readable against the current system palette.
 */
#include "core/theming/AppearanceTheme.h"

#include "core/theming/DesignSystem.h"
#include "core/theming/SystemPalette.h"
#include "core/theming/ThemePresets.h"

namespace ovrik {

namespace {

// Absent when no code is stored; otherwise whatever Theme::fromPasteCode yields for the code.
std::optional<Theme> decodedCustom(const Appearance& appearance) {
    if (!appearance.customThemeCode)
        return std::nullopt;
    return Theme::fromPasteCode(*appearance.customThemeCode);
}

// The desktop's own look: its translucent material, its text colours and the chosen tint. The
// appearance's overrides do not apply to it.
ResolvedTheme followSystem(const Appearance& appearance) {
    // A configured accent wins; otherwise the desktop's own accent colour is the tint.
    Color tint = color(appearance.accent).value_or(Color::system(SystemColor::accent));
    ResolvedTheme r;
    // Clear card colours let the system glass material show through.
    r.cardTop = Color::clear();
    r.cardBottom = Color::clear();
    r.border = DesignSystem::Colors::hairline();
    r.borderWidth = 1;
    r.accent = tint;
    r.accentEnd = Theme::defaultAccentEnd(tint);
    // White or black, whichever contrasts more with the tint; a tie picks white.
    r.accentText = tint.contrastRatio(Color::white()) >= tint.contrastRatio(Color::black()) ? Color::white()
                                                                                            : Color::black();
    r.text = Color::system(SystemColor::primaryText);
    r.textSecondary = Color::system(SystemColor::secondaryText);
    r.marker = DesignSystem::Colors::positive();
    r.preferredScheme = colorScheme(appearance.theme);
    r.usesSystemGlass = true;
    r.translucent = false;
    r.selectionFilled = true;
    r.selectionGlow = false;
    r.transparency = appearance.transparency;
    // The tint's gradient, read in the look the overlay is drawn in, must carry its text.
    return r.withReadableSelection(SystemPalette::current().inScheme(r.preferredScheme));
}

} // namespace

std::optional<Theme> activeTheme(const Appearance& appearance) {
    switch (appearance.themePreset) {
    case ThemePreset::followSystem:
        return std::nullopt;
    case ThemePreset::custom:
        return decodedCustom(appearance).value_or(Theme::tokyoNight());
    default:
        return builtIn(appearance.themePreset);
    }
}

Theme editingTheme(const Appearance& appearance) {
    if (auto custom = decodedCustom(appearance))
        return *custom;
    if (auto preset = builtIn(appearance.themePreset))
        return *preset;
    return Theme::tokyoNight();
}

ResolvedTheme resolved(const Appearance& appearance) {
    auto active = activeTheme(appearance);
    if (!active)
        return followSystem(appearance);
    // Built-in themes go through the same repair as custom ones.
    const Theme t = active->legibilized();
    ResolvedTheme r;
    r.cardTop = t.background;
    r.cardBottom = t.backgroundSecondary;
    r.border = t.border;
    r.accent = t.accent;
    r.accentEnd = t.accentEnd;
    r.accentText = t.accentText;
    r.text = t.text;
    r.textSecondary = t.textSecondary;
    r.marker = t.marker;
    // Each value_or lets an override set in the appearance beat the theme's own value, and an
    // unset override keeps the theme's value.
    r.borderWidth = appearance.cardBorderWidth.value_or(t.borderWidth);
    // The scheme follows the background: relative luminance under 0.5 counts as dark, so a black
    // card gives dark and a white one gives light.
    r.preferredScheme = t.background.relativeLuminance() < 0.5 ? ColorScheme::dark : ColorScheme::light;
    r.usesSystemGlass = false;
    r.translucent = appearance.cardTranslucent.value_or(t.translucent);
    r.selectionFilled = appearance.selectionFilled.value_or(t.selectionFilled);
    r.selectionGlow = appearance.selectionGlow.value_or(t.selectionGlow);
    r.transparency = appearance.transparency;
    // Secondary text is repaired before the selection is made readable.
    return r.withReadableSecondaryText().withReadableSelection(SystemPalette::current());
}

} // namespace ovrik
