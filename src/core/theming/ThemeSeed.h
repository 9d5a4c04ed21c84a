#pragma once

#include "core/theming/Color.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// The least that describes a theme: the rest is derived by fixed contrast rules (Theme::fromSeed).
struct ThemeSeed {
    Color background;
    Color accent;
    std::optional<Color> accentEnd = std::nullopt; // absent: derived from the accent
    std::optional<Color> marker = std::nullopt;    // absent: derived from the background
    bool translucent = false;
    double borderWidth = 1.0;
    bool selectionFilled = false;
    bool selectionGlow = true;

    bool operator==(const ThemeSeed&) const = default;

    // "ctd1_" and the seed's bytes in base64url.
    std::string compactCode() const;
    // The seed of a compact code; nothing for any text that is not one.
    static std::optional<ThemeSeed> fromCompactCode(std::string_view text);

    // Base64 (RFC 4648) with "-" and "_" for "+" and "/", without padding.
    static std::string base64url(std::span<const std::uint8_t> bytes);
    // The inverse; nothing for any other character or a length no padding can repair.
    static std::optional<std::vector<std::uint8_t>> base64urlDecode(std::string_view text);
};

} // namespace ovrik
