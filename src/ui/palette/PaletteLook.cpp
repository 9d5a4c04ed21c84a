#include "ui/palette/PaletteLook.h"

#include "core/theming/SystemPalette.h"
#include "core/theming/Theme.h"

#include <algorithm>

namespace ovrik {

namespace {

QColor toQt(const Color& c) {
    auto rgb = c.components();
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(clamp(rgb.red)), static_cast<float>(clamp(rgb.green)),
                            static_cast<float>(clamp(rgb.blue)), static_cast<float>(clamp(c.opacity())));
}

const Theme* builtIn(ThemePreset preset) {
    switch (preset) {
    case ThemePreset::tokyoNight: return &Theme::tokyoNight();
    case ThemePreset::catppuccinMocha: return &Theme::catppuccinMocha();
    case ThemePreset::gruvbox: return &Theme::gruvbox();
    case ThemePreset::everforest: return &Theme::everforest();
    case ThemePreset::kanagawa: return &Theme::kanagawa();
    case ThemePreset::monokaiPro: return &Theme::monokaiPro();
    case ThemePreset::solarizedDark: return &Theme::solarizedDark();
    case ThemePreset::synthwave: return &Theme::synthwave();
    case ThemePreset::frostglass: return &Theme::frostglass();
    case ThemePreset::emberglass: return &Theme::emberglass();
    case ThemePreset::nightglass: return &Theme::nightglass();
    case ThemePreset::catppuccinLatte: return &Theme::catppuccinLatte();
    case ThemePreset::rosePineDawn: return &Theme::rosePineDawn();
    case ThemePreset::solarizedLight: return &Theme::solarizedLight();
    case ThemePreset::gruvboxLight: return &Theme::gruvboxLight();
    case ThemePreset::followSystem:
    case ThemePreset::custom: return nullptr;
    }
    return nullptr;
}

// The desktop's own light or dark look, with its accent colour.
PaletteLook systemLook(const Appearance& appearance) {
    bool dark = appearance.theme == HUDTheme::dark ||
                (appearance.theme == HUDTheme::system && SystemPalette::current().isDark());
    PaletteLook look;
    look.cardTop = dark ? QColor(0x2A, 0x2A, 0x2E) : QColor(0xF7, 0xF7, 0xF9);
    look.cardBottom = dark ? QColor(0x1F, 0x1F, 0x23) : QColor(0xEC, 0xEC, 0xF0);
    look.text = dark ? QColor(0xF2, 0xF2, 0xF5) : QColor(0x1D, 0x1D, 0x1F);
    look.textSecondary = dark ? QColor(0xA1, 0xA1, 0xA8) : QColor(0x6E, 0x6E, 0x73);
    look.border = dark ? QColor(0x48, 0x48, 0x4E) : QColor(0xD2, 0xD2, 0xD7);
    look.accent = toQt(Color::system(SystemColor::accent));
    look.accent.setAlphaF(1);
    look.accentEnd = look.accent.lighter(125);
    look.accentText = QColor(Qt::white);
    look.translucent = true;
    return look;
}

} // namespace

PaletteLook PaletteLook::from(const Appearance& appearance, bool reduceTransparency, bool increaseContrast) {
    PaletteLook look;
    const Theme* theme = builtIn(appearance.themePreset);
    std::optional<Theme> custom;
    if (appearance.themePreset == ThemePreset::custom) {
        if (appearance.customThemeCode) custom = Theme::fromPasteCode(*appearance.customThemeCode);
        theme = custom ? &*custom : &Theme::tokyoNight();
    }
    if (theme) {
        look.cardTop = toQt(theme->background);
        look.cardBottom = toQt(theme->backgroundSecondary);
        look.border = toQt(theme->border);
        look.accent = toQt(theme->accent);
        look.accentEnd = toQt(theme->accentEnd);
        look.accentText = toQt(theme->accentText);
        look.text = toQt(theme->text);
        look.textSecondary = toQt(theme->textSecondary);
        look.borderWidth = theme->borderWidth;
        look.translucent = theme->translucent;
        look.selectionFilled = theme->selectionFilled;
        look.selectionGlow = theme->selectionGlow;
    } else {
        look = systemLook(appearance);
    }
    if (appearance.selectionFilled) look.selectionFilled = *appearance.selectionFilled;
    if (appearance.selectionGlow) look.selectionGlow = *appearance.selectionGlow;
    if (appearance.cardTranslucent) look.translucent = *appearance.cardTranslucent;
    if (appearance.cardBorderWidth) look.borderWidth = *appearance.cardBorderWidth;
    look.transparency = appearance.transparency;
    if (reduceTransparency) {
        look.translucent = false;
        look.transparency = 0;
    }
    if (increaseContrast) look.borderWidth = std::max(look.borderWidth, 1.0) + 1;
    return look;
}

double PaletteLook::cardFillOpacity() const {
    return std::clamp((translucent ? 0.62 : 1.0) - transparency, 0.25, 1.0);
}

QColor PaletteLook::selectionInkSecondary() const {
    if (!selectionFilled) return textSecondary;
    QColor c = accentText;
    c.setAlphaF(c.alphaF() * 0.8f);
    return c;
}

} // namespace ovrik

#include <QGuiApplication>
#include <QScreen>

namespace ovrik {

QFont paletteFont(double pixels, QFont::Weight weight) {
    QFont f = QGuiApplication::font();
    double dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96.0;
    f.setPointSizeF(pixels * 72.0 / (dpi > 0 ? dpi : 96.0));
    f.setWeight(weight);
    return f;
}

} // namespace ovrik
