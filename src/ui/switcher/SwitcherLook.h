#pragma once

#include "ui/design/Chip.h"

#include <QColor>

#include <optional>

namespace ovrik {

struct Appearance;
namespace platform {
class SystemAppearance;
}

// The resolved theme of the overlay in the toolkit's colours, with the desktop's accessibility
// display settings applied, and the system colours of the scheme the overlay is drawn in.
struct SwitcherLook {
    QColor cardTop, cardBottom, border;
    double borderWidth = 1;
    QColor accent, accentEnd, accentText, text, textSecondary, marker;
    QColor selectionSlot, selectionInk;
    std::optional<bool> dark; // the preferred scheme; none follows the desktop
    bool usesSystemGlass = false;
    bool translucent = false;
    bool selectionFilled = false;
    bool selectionGlow = false;
    double transparency = 0;
    double cardFillOpacity = 1;
    bool showsThroughBacking = false;
    // How opaque the material under the card is painted, where it is (see drawsBacking); the
    // text colours are made for it as painted.
    double backingOpacity = 1;
    double cardTopLuminance = 0;
    bool drawsDark = false; // the scheme the overlay ends up in
    Chip::Palette chip;

    // `forceScheme` is false in previews, which follow their host; `opaqueOnly` drops every
    // translucency when nothing can composite the card over what is behind it.
    static SwitcherLook resolve(const Appearance& appearance, const platform::SystemAppearance& system,
                                bool forceScheme, bool opaqueOnly);
};

} // namespace ovrik
