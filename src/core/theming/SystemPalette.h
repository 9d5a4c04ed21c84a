#pragma once

#include "core/theming/Color.h"
#include "core/theming/ColorScheme.h"

#include "platform/SystemAppearance.h"

#include <memory>
#include <optional>

namespace ovrik {

// Concrete values of the system colours for one look of the desktop. The accent and the text
// colours come from the desktop; the named hues are our own palette, one for light and one for
// dark, since the desktop offers none.
class SystemPalette {
public:
    struct Rgba {
        double red = 0, green = 0, blue = 0, alpha = 1;
        bool operator==(const Rgba&) const = default;
    };
    struct Look {
        bool dark = false;
        Rgba accent{0.0, 122.0 / 255.0, 1.0, 1.0};
        Rgba primaryText{0, 0, 0, 0.85};
        Rgba secondaryText{0, 0, 0, 0.5};
        bool operator==(const Look&) const = default;
    };

    SystemPalette() = default;
    explicit SystemPalette(Look look) : look_(look) {}
    // The look the desktop reports right now.
    static SystemPalette from(const platform::SystemAppearance& appearance);

    const Look& look() const { return look_; }
    bool isDark() const { return look_.dark; }
    Rgba rgba(SystemColor color) const;
    // A system colour as a fixed sRGB colour of this look; other colours unchanged.
    Color resolve(const Color& color) const;
    // This look in `scheme`: itself when the schemes agree or none is asked for; otherwise the
    // same accent with the usual text colours of the other scheme, since the desktop reports
    // only those of its own.
    SystemPalette inScheme(std::optional<ColorScheme> scheme) const;

    // The palette system colours resolve against, like the desktop's current appearance.
    // Thread-safe; the composition root keeps it in step with the desktop.
    static SystemPalette current();
    static void setCurrent(const SystemPalette& palette);
    // Makes the desktop's look current now and again after each change it reports, for as long
    // as the returned observation lives.
    static std::unique_ptr<platform::SystemAppearance::Observation>
    follow(const std::shared_ptr<platform::SystemAppearance>& appearance);

private:
    Look look_;
};

} // namespace ovrik
