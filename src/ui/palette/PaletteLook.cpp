/*
 * Turns the configured appearance, the desktop palette and the accessibility inputs into the
 * concrete colours the palette widgets paint with. from resolves the theme and adapts it for
 * reduced transparency and increased contrast. It then resolves each theme colour against the
 * desktop palette in the chosen scheme. Where the card shows what is behind it, the text and match
 * colours are replaced with ones chosen to stay readable on that material. The helpers convert
 * theme colours and gradients into toolkit colours and brushes, clamping each component to 0..1.
 */
#include "ui/palette/PaletteLook.h"

#include "core/theming/AppearanceTheme.h"
#include "ui/design/TextStyles.h"
#include "ui/switcher/ThemeDrawing.h"

#include <QLinearGradient>
#include <algorithm>

namespace ovrik {

QColor toQColor(const Color& c) {
    auto rgb = c.components();
    // Each channel and the opacity are clamped to 0..1, the range fromRgbF accepts.
    auto clamp = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(clamp(rgb.red), clamp(rgb.green), clamp(rgb.blue), clamp(c.opacity()));
}

QBrush gradientBrush(const LinearGradient& g, const QRectF& r) {
    // Gradient endpoints are fractions of the rectangle, where (0,0) is its top-left and (1,1) its
    // bottom-right. E.g. start (0,0) and end (0,1) on a row 40 high run top to bottom over those
    // 40 pixels.
    QLinearGradient q(QPointF(r.left() + g.start.x * r.width(), r.top() + g.start.y * r.height()),
                      QPointF(r.left() + g.end.x * r.width(), r.top() + g.end.y * r.height()));
    for (const auto& stop : g.stops)
        q.setColorAt(std::clamp(stop.location, 0.0, 1.0), toQColor(stop.color));
    return QBrush(q);
}

namespace {

Color fromQColor(const QColor& c) {
    const QColor rgb = c.toRgb();
    return Color::srgb(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

} // namespace

PaletteLook PaletteLook::from(const Appearance& appearance, const SystemPalette& desktop, Inputs inputs) {
    PaletteLook look;
    look.opaqueOnly = inputs.opaqueOnly;
    // Opaque-only drawing counts as reduced transparency.
    const bool opaque = inputs.reduceTransparency || inputs.opaqueOnly;
    ResolvedTheme t = resolved(appearance).adjustedForAccessibility(opaque, inputs.increaseContrast);
    // With forceScheme, the desktop palette is read in the theme's preferred scheme; otherwise no
    // scheme is imposed.
    const SystemPalette palette = desktop.inScheme(inputs.forceScheme ? t.preferredScheme : std::nullopt);
    look.drawsDark = palette.isDark();
    // Theme colours are resolved against the desktop palette before any of them is converted or
    // compared.
    for (Color* c : {&t.cardTop, &t.cardBottom, &t.border, &t.accent, &t.accentEnd, &t.accentText, &t.text,
                     &t.textSecondary, &t.marker})
        *c = palette.resolve(*c);
    // The selection's text, read again in the look the palette is drawn in, which a preview takes
    // from its host.
    t = t.withReadableSelection(palette);
    look.backingOpacity = theme_drawing::backingOpacity(t.cardFillOpacity(), opaque);
    Color matchInk = t.matchInk();
    // When the backing shows through, inkOnMaterial picks text colours readable on the card's
    // gradient at its fill opacity; system glass is passed a fill opacity of 0.
    if (t.usesSystemGlass || t.showsThroughBacking()) {
        const auto ink =
            theme_drawing::inkOnMaterial(toQColor(t.text), toQColor(t.textSecondary), toQColor(t.cardTop),
                                         toQColor(t.cardBottom), t.usesSystemGlass ? 0 : t.cardFillOpacity(),
                                         toQColor(t.border), look.drawsDark, look.backingOpacity);
        t.text = fromQColor(ink.text);
        t.textSecondary = fromQColor(ink.textSecondary);
        // Matched characters are drawn on the card, and, on an outlined selection, on its slot.
        std::vector<QColor> under{ink.surfaces[0], ink.surfaces[1]};
        if (!t.selectionFilled)
            under.push_back(toQColor(t.selectionSlot()));
        // The match colour is made legible against every surface collected in under.
        matchInk = fromQColor(theme_drawing::legibleInk(toQColor(matchInk), under, ink.least));
    }
    // The look keeps the adjusted theme itself, which paintSelection reads for the selection
    // background.
    look.theme = t;
    look.cardTop = toQColor(t.cardTop);
    look.cardBottom = toQColor(t.cardBottom);
    look.border = toQColor(t.border);
    look.accent = toQColor(t.accent);
    look.accentEnd = toQColor(t.accentEnd);
    look.accentText = toQColor(t.accentText);
    look.text = toQColor(t.text);
    look.textSecondary = toQColor(t.textSecondary);
    look.selectionInk = toQColor(t.selectionInk());
    look.selectionInkSecondary = toQColor(t.selectionInkSecondary());
    look.matchInk = toQColor(matchInk);
    return look;
}

QFont paletteFont(double pixels, QFont::Weight weight) {
    return TextStyles::system(pixels, weight);
}

} // namespace ovrik
