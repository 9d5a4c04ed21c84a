#pragma once

#include "core/theming/Color.h"
#include "core/theming/ColorScheme.h"
#include "core/theming/LinearGradient.h"
#include "core/theming/SelectionBackground.h"

#include <optional>

namespace ovrik {

class SystemPalette;

// A theme as an overlay draws it: the configured appearance with its overrides applied and its
// colours made legible.
struct ResolvedTheme {
    Color cardTop;    // top-leading colour of the card gradient
    Color cardBottom; // bottom-trailing colour of the card gradient
    Color border;
    double borderWidth = 1;
    Color accent;
    Color accentEnd;
    Color accentText; // text on a filled selection
    Color text;
    Color textSecondary;
    Color marker;
    std::optional<ColorScheme> preferredScheme; // absent: follow the desktop
    bool usesSystemGlass = false;               // the card is the desktop's translucent material, not painted
    bool translucent = false;
    bool selectionFilled = false;
    bool selectionGlow = true;
    double transparency = 0; // how much of the card's fill is taken away (0...0.7)
    // The opacity of the accent text that a filled selection's secondary line is drawn at: 0.8,
    // or more where that would not read.
    double selectionInkSecondaryOpacity = 0.8;

    bool operator==(const ResolvedTheme&) const = default;

    // The backdrop shows through a painted card. Glass is separate: test both where either counts.
    bool showsThroughBacking() const;
    double cardFillOpacity() const;
    LinearGradient cardGradient() const;
    LinearGradient borderGradient() const;
    LinearGradient selectionGradient() const;
    // The well an outlined selection sits in: the card colour pushed away from the middle.
    Color selectionSlot() const;
    LinearGradient selectionSpecular() const;
    Color selectionInk() const;
    Color selectionInkSecondary() const;
    // The fill of a key cap in the overlays' footers: the border colour, partly transparent.
    Color keyCapFill() const { return border.withOpacity(0.6); }
    // The colour of the characters a search matched: the accent, made to read on the card.
    Color matchInk() const;
    // A copy whose secondary text reads at the least text contrast on everything it is drawn on:
    // the card's colours, a key cap over them and an outlined selection. Colours derived for
    // the card alone can fall short on a key cap.
    ResolvedTheme withReadableSecondaryText() const;
    // A copy whose text on a filled selection reads at the least text contrast on both ends of
    // the selection gradient, bare and under the top of its specular highlight: the accent text
    // as it is when it reads; else moved toward white or black, no further than it must; else
    // white or black, with the gradient's ends darkened or lightened as little as that ink needs.
    // The secondary line's opacity rises from 0.8 as far as it must. System colours are read in
    // `palette`, the look the selection is drawn in; colours left alone keep their kind.
    ResolvedTheme withReadableSelection(const SystemPalette& palette) const;
    // The look the overlay panel is forced to; absent: the desktop's.
    std::optional<ColorScheme> panelAppearance() const { return preferredScheme; }

    ResolvedTheme adjustedForAccessibility(bool reduceTransparency, bool increaseContrast) const;
    SelectionBackground selectionBackground(double cornerRadius) const;
};

} // namespace ovrik
