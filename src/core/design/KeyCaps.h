#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// How a shortcut is drawn as a row of key caps and how it is spoken to assistive technologies.
struct KeyCaps {
    enum class Tint { neutral, disabled, warning, accent };

    struct Cap {
        std::string glyph;
        Tint tint = Tint::neutral;
        bool operator==(const Cap&) const = default;
    };

    // Sizes of one cap and of the row at a scale factor.
    struct Metrics {
        double fontSize, minWidth, horizontalPadding, verticalPadding, cornerRadius, spacing;
    };

    // The cap texts of a token list; absent when it does not parse (or renders empty).
    static std::optional<std::vector<std::string>> segments(const std::vector<std::string>& tokens);
    // Leading modifier names ("Ctrl+", "Alt+") become caps of their own; the rest of the string
    // is the key's cap.
    static std::optional<std::vector<std::string>> segments(const std::optional<std::string>& display);
    // A cap as a screen reader says it: abbreviations and arrows spelt out.
    static std::string spokenName(const std::string& cap);

    // The caps to draw: one warning cap "invalid" for an invalid shortcut.
    static std::vector<Cap> caps(const std::optional<std::vector<std::string>>& segments, bool isEnabled,
                                 bool accent);
    // The row's label: the segments' spoken names joined by blanks, or "invalid shortcut".
    static std::string accessibilityLabel(const std::optional<std::vector<std::string>>& segments);
    static Metrics metrics(double scale);
};

} // namespace ovrik
