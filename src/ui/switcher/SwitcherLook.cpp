#include "ui/switcher/SwitcherLook.h"

#include "core/theming/AppearanceTheme.h"
#include "core/theming/SystemPalette.h"
#include "platform/SystemAppearance.h"
#include "ui/design/ThemeColor.h"

namespace ovrik {

namespace {

// The desktop's colours as they are in the scheme the overlay is drawn in: the desktop's own
// when the schemes agree, the usual text colours of the other scheme when they differ.
SystemPalette paletteFor(std::optional<ColorScheme> scheme, const platform::SystemAppearance& system) {
    SystemPalette desktop = SystemPalette::from(system);
    if (!scheme || (*scheme == ColorScheme::dark) == desktop.isDark()) return desktop;
    SystemPalette::Look look = desktop.look();
    look.dark = *scheme == ColorScheme::dark;
    look.primaryText = look.dark ? SystemPalette::Rgba{1, 1, 1, 0.85} : SystemPalette::Rgba{0, 0, 0, 0.85};
    look.secondaryText = look.dark ? SystemPalette::Rgba{1, 1, 1, 0.55} : SystemPalette::Rgba{0, 0, 0, 0.5};
    return SystemPalette(look);
}

} // namespace

SwitcherLook SwitcherLook::resolve(const Appearance& appearance, const platform::SystemAppearance& system,
                                   bool forceScheme, bool opaqueOnly) {
    const ResolvedTheme t = resolved(appearance).adjustedForAccessibility(
        system.reduceTransparency() || opaqueOnly, system.increaseContrast());
    const SystemPalette palette = paletteFor(forceScheme ? t.preferredScheme : std::nullopt, system);
    auto q = [&](const Color& c) { return toQColor(c, palette); };

    SwitcherLook l;
    l.cardTop = q(t.cardTop);
    l.cardBottom = q(t.cardBottom);
    l.border = q(t.border);
    l.borderWidth = t.borderWidth;
    l.accent = q(t.accent);
    l.accentEnd = q(t.accentEnd);
    l.accentText = q(t.accentText);
    l.text = q(t.text);
    l.textSecondary = q(t.textSecondary);
    l.marker = q(t.marker);
    l.selectionSlot = q(t.selectionSlot());
    l.selectionInk = q(t.selectionInk());
    if (t.preferredScheme) l.dark = *t.preferredScheme == ColorScheme::dark;
    l.usesSystemGlass = t.usesSystemGlass;
    l.translucent = t.translucent;
    l.selectionFilled = t.selectionFilled;
    l.selectionGlow = t.selectionGlow;
    l.transparency = t.transparency;
    l.cardFillOpacity = t.cardFillOpacity();
    l.showsThroughBacking = t.showsThroughBacking();
    l.cardTopLuminance = palette.resolve(t.cardTop).relativeLuminance();
    l.drawsDark = palette.isDark();
    l.chip = {q(Color::system(SystemColor::secondaryText)), q(Color::system(SystemColor::accent)),
              q(Color::system(SystemColor::orange))};
    return l;
}

} // namespace ovrik
