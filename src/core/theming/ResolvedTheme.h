#pragma once

#include "core/theming/Color.h"
#include "core/theming/ColorScheme.h"
#include "core/theming/LinearGradient.h"
#include "core/theming/SelectionBackground.h"

#include <optional>

namespace ovrik {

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
    // The look the overlay panel is forced to; absent: the desktop's.
    std::optional<ColorScheme> panelAppearance() const { return preferredScheme; }

    ResolvedTheme adjustedForAccessibility(bool reduceTransparency, bool increaseContrast) const;
    SelectionBackground selectionBackground(double cornerRadius) const;
};

} // namespace ovrik
