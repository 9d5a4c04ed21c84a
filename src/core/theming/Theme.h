#pragma once

#include "core/theming/Color.h"
#include "core/theming/ThemeSeed.h"

#include <optional>
#include <string>
#include <string_view>

namespace ovrik {

// Everything an overlay is painted with: nine colours, a border width and three flags.
struct Theme {
    Color background;          // the card's main colour, top of its gradient
    Color backgroundSecondary; // bottom of the card gradient
    Color accent;              // start of the selection gradient
    Color accentEnd;           // end of the selection gradient
    Color accentText;          // text on a filled selection
    Color text;
    Color textSecondary;
    Color border;
    Color marker; // marks the application's current window
    double borderWidth = 1.0;
    bool translucent = false;
    bool selectionFilled = false;
    bool selectionGlow = true;

    bool operator==(const Theme&) const = default;

    // The full theme a seed stands for.
    static Theme fromSeed(const ThemeSeed& seed);
    // The smallest seed that reproduces this theme's own colours where they are the derived ones.
    ThemeSeed seed() const;

    // Text, selection text and accent stand out enough from what they are drawn on.
    bool isLegible() const;
    // A copy with the colours that fail the contrast tests replaced, in one pass.
    Theme legibilized() const;

    // White or black, whichever reads on `on`; white wins whenever it reaches 4.5:1.
    static Color selectionText(const Color& on);
    static Color defaultMarker(bool darkBackground);
    static Color defaultAccentEnd(const Color& accent);

    // Share codes. The compact code when this theme is exactly what its seed derives,
    // otherwise the full code.
    std::string shareCode() const;
    std::string fullCode() const;
    static std::optional<Theme> fromFullCode(std::string_view text);
    static std::optional<Theme> fromLegacyShareCode(std::string_view text);
    // Anything pasted or stored: full code, then compact code, then the legacy colour list.
    static std::optional<Theme> fromPasteCode(std::string_view text);

    // The presets' built-in themes by name, for code that means one in particular. They are made
    // once, on first use, from the one list of presets (ThemePresets.h); a new preset needs no
    // name here.
    static const Theme& tokyoNight();
    static const Theme& midnight(); // the same theme under the name the legacy codes use
    static const Theme& catppuccinMocha();
    static const Theme& gruvbox();
    static const Theme& everforest();
    static const Theme& kanagawa();
    static const Theme& monokaiPro();
    static const Theme& solarizedDark();
    static const Theme& synthwave();
    static const Theme& frostglass();
    static const Theme& emberglass();
    static const Theme& nightglass();
    static const Theme& catppuccinLatte();
    static const Theme& rosePineDawn();
    static const Theme& solarizedLight();
    static const Theme& gruvboxLight();
};

} // namespace ovrik
