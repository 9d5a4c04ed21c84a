/*
 * Turns the configured appearance and the desktop's display settings into one SwitcherLook in
 * toolkit colours. The theme is first adjusted for reduced transparency and increased contrast.
 * Its selection text is then made readable against the palette of the scheme in use, and each
 * theme colour is converted through that palette. A second pass redoes the text for cards that
 * show the backing through, and picks a chip ink that reads over whatever the header is drawn on.
 */
#include "ui/switcher/SwitcherLook.h"

#include "core/theming/AppearanceTheme.h"
#include "core/theming/SystemPalette.h"
#include "platform/SystemAppearance.h"
#include "ui/design/ThemeColor.h"
#include "ui/switcher/ThemeDrawing.h"

#include <vector>

namespace ovrik {

SwitcherLook SwitcherLook::resolve(const Appearance& appearance, const platform::SystemAppearance& system,
                                   bool forceScheme, bool opaqueOnly) {
    // Either the desktop's reduce-transparency setting or a window that cannot composite turns
    // translucency off, and the same flag later sets how opaque the backing is.
    const bool opaque = system.reduceTransparency() || opaqueOnly;
    const ResolvedTheme adjusted =
        resolved(appearance).adjustedForAccessibility(opaque, system.increaseContrast());
    // With forceScheme false, as in previews, no scheme is imposed and the palette keeps the
    // host's. Otherwise the theme's preferred scheme, when it has one, is forced.
    const SystemPalette palette =
        SystemPalette::from(system).inScheme(forceScheme ? adjusted.preferredScheme : std::nullopt);
    // The selection's text, read again in the look the overlay is drawn in, which a preview takes
    // from its host.
    const ResolvedTheme t = adjusted.withReadableSelection(palette);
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
    // dark stays unset when the theme prefers no scheme.
    if (t.preferredScheme)
        l.dark = *t.preferredScheme == ColorScheme::dark;
    l.usesSystemGlass = t.usesSystemGlass;
    l.translucent = t.translucent;
    l.selectionFilled = t.selectionFilled;
    l.selectionGlow = t.selectionGlow;
    l.transparency = t.transparency;
    l.cardFillOpacity = t.cardFillOpacity();
    l.showsThroughBacking = t.showsThroughBacking();
    l.backingOpacity = theme_drawing::backingOpacity(l.cardFillOpacity, opaque);
    l.cardTopLuminance = palette.resolve(t.cardTop).relativeLuminance();
    l.drawsDark = palette.isDark();
    // What the header's chip is drawn over: the card's two ends, under the sheen at the top of an
    // opaque card.
    std::vector<QColor> header;
    double least = theme_drawing::kTextContrast;
    // Over system glass the card fill counts as 0, so only the backing and its opacity shape the
    // text. An unfilled selection then takes the ordinary text ink.
    if (l.usesSystemGlass || l.showsThroughBacking) {
        const auto ink = theme_drawing::inkOnMaterial(l.text, l.textSecondary, l.cardTop, l.cardBottom,
                                                      l.usesSystemGlass ? 0 : l.cardFillOpacity, l.border,
                                                      l.drawsDark, l.backingOpacity);
        l.text = ink.text;
        l.textSecondary = ink.textSecondary;
        if (!l.selectionFilled)
            l.selectionInk = l.text;
        header = {ink.surfaces[0], ink.surfaces[1]};
        least = ink.least;
    } else {
        const double sheen = theme_drawing::sheenOpacity(l.cardTopLuminance);
        header = {l.cardTop, l.cardBottom, theme_drawing::withWhiteAdded(l.cardTop, sheen),
                  theme_drawing::withWhiteAdded(l.cardBottom, sheen)};
    }
    l.chip = {q(Color::system(SystemColor::secondaryText)), q(Color::system(SystemColor::accent)),
              q(Color::system(SystemColor::orange))};
    // The contrast floor is kTextContrast unless inkOnMaterial reported its own least contrast.
    l.chip.secondary = theme_drawing::legibleChipInk(l.chip, header, least);
    return l;
}

} // namespace ovrik
