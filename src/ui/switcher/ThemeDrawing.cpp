/*
 * Painting helpers for the switcher's card and rows, plus the colour arithmetic that keeps its
 * text readable. The drawing half builds rounded shapes, blurred halos, selection highlights, card
 * fills with inner borders and an additive sheen, a backing material, a scroll knob, and banded
 * drawing of pictures; the helpers that change the painter's state save and restore it. The colour
 * half composites a translucent ink over a background, computes the relative luminance and
 * contrast ratio of WCAG, and moves an ink until it reaches a minimum contrast over every surface
 * it may land on. inkOnMaterial ties these together: the surfaces come from the card colours over
 * backingColors, and, when the material is translucent, from what shows through over black and
 * white.
 */
#include "ui/switcher/ThemeDrawing.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovrik::theme_drawing {

namespace {

// Multiplies the existing alpha rather than replacing it, clamped to 0…1: alpha 0.8 with factor
// 0.5 gives 0.4, and a factor above 1 can raise it only up to opaque.
QColor withAlpha(QColor c, double factor) {
    c.setAlphaF(std::clamp(c.alphaF() * factor, 0.0, 1.0));
    return c;
}

// One horizontal and one vertical box pass over premultiplied ARGB; three of them come close to
// a Gaussian.
void boxBlur(QImage& image, int radius) {
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    // The current line is copied here first, so that writing blurred pixels back never feeds later
    // reads of the same line.
    std::vector<uint32_t> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w, length = horizontal ? w : h;
        for (int l = 0; l < lines; ++l) {
            // Horizontal passes walk scanline l; vertical passes walk column l across scanlines.
            auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
            };
            for (int i = 0; i < length; ++i)
                line[static_cast<size_t>(i)] = at(i);
            long sum[4] = {0, 0, 0, 0};
            auto add = [&](int i, int sign) {
                // Samples beyond the line count as transparent rather than repeating the edge
                // pixel, and the divisor stays n, so content fades out towards the image's border.
                if (i < 0 || i >= length)
                    return;
                const QRgb p = line[static_cast<size_t>(i)];
                sum[0] += sign * qAlpha(p), sum[1] += sign * qRed(p), sum[2] += sign * qGreen(p),
                    sum[3] += sign * qBlue(p);
            };
            for (int i = -radius; i <= radius; ++i)
                add(i, 1);
            // With radius 2, n is 5: each output is the mean of five neighbours, and the window
            // slides by dropping i - radius and adding i + radius + 1 after each write.
            const long n = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                // The sums hold alpha first, but qRgba takes red, green, blue and then alpha.
                at(i) = qRgba(static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n),
                              static_cast<int>(sum[3] / n), static_cast<int>(sum[0] / n));
                add(i - radius, -1);
                add(i + radius + 1, 1);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

QLinearGradient diagonal(const QRectF& r, const QColor& from, const QColor& to) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

// A pen straddles its path, so the path is inset by half the width and its radius reduced by the
// same amount to keep the whole stroke inside rect: width 2 and radius 12 stroke a path inset by 1
// with radius 11.
void strokeInside(QPainter& p, const QRectF& rect, double radius, double width, const QBrush& brush) {
    if (width <= 0)
        return;
    const double h = width / 2;
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.strokePath(roundedRect(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)), pen);
}

// A vertical fade of the look's border colour, at 0.9 of its alpha at the top and 0.5 at the
// bottom.
QLinearGradient borderGradient(const QRectF& r, const SwitcherLook& look) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, withAlpha(look.border, 0.9));
    g.setColorAt(1, withAlpha(look.border, 0.5));
    return g;
}

} // namespace

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    // The radius is capped at half the shorter side: 40×20 asked for radius 18 gets 10, a capsule.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

// Only pixels lying wholly inside the rounded rectangle are included: a full-width middle band,
// plus the top and bottom `band` rows, mirrored and trimmed at the corners.
QRegion wholePixelsOfRoundedRect(const QSize& size, double radius) {
    const int w = size.width();
    const int h = size.height();
    const double r = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
    const int band = static_cast<int>(std::ceil(r));
    QRegion region;
    // When the height is at most twice the band, the corner rows alone cover it, and they may
    // overlap in the middle row, which the union absorbs.
    if (h > 2 * band)
        region += QRect(0, band, w, h - 2 * band);
    for (int y = 0; y < band; ++y) {
        // Row y reaches r - y from the corners' centres at its outer edge; a pixel is whole when
        // its outer corner lies within the circle.
        const double dy = r - y;
        const double dx = std::sqrt(std::max(0.0, r * r - dy * dy));
        // With r = 8, row 0 has dy 8 and dx 0, so x0 = 8 and x1 = w - 8; row 4 has dx ≈ 6.93, so
        // x0 = 2 and x1 = w - 2.
        const int x0 = static_cast<int>(std::ceil(r - dx));
        const int x1 = static_cast<int>(std::floor(w - r + dx));
        // An empty row is skipped: with r = 8 and w = 16, row 0 gives x0 = x1 = 8.
        if (x1 <= x0)
            continue;
        region += QRect(x0, y, x1 - x0, 1);
        region += QRect(x0, h - 1 - y, x1 - x0, 1);
    }
    return region;
}

// The shape is rendered at device resolution into an offscreen image, blurred, and drawn back at
// the same place with no offset, so the shadow is a halo around it. A transparent colour or a
// radius of zero or less draws nothing.
void paintShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius) {
    if (color.alpha() == 0 || radius <= 0)
        return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF area = shape.boundingRect().adjusted(-2 * radius, -2 * radius, 2 * radius, 2 * radius);
    // The extra pixel absorbs the rounding down of the scaled size.
    QImage image((area.size() * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(-area.topLeft());
        p.fillPath(shape, color);
    }
    // The box radius is half the shadow radius in device pixels, and three passes spread it about
    // threefold, to 1.5× radius, inside the 2× radius margin: radius 10 at dpr 2 gives box radius
    // 10 and a 30-pixel spread, which is 15 logical against 20 of padding.
    boxBlur(image, static_cast<int>(std::lround(radius * dpr / 2)));
    // With its ratio set, the image is drawn back at its logical size.
    image.setDevicePixelRatio(dpr);
    painter.drawImage(area.topLeft(), image);
}

void paintSelectionBackground(QPainter& p, const QRectF& rect, double r, const SwitcherLook& look) {
    const QPainterPath shape = roundedRect(rect, r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The glow is two halos, a wide faint one in accentEnd under a tighter one in accent, painted
    // before the fill so the fill covers their inner part.
    if (look.selectionGlow) {
        paintShadow(p, shape, withAlpha(look.accentEnd, 0.3), 1.7 * r);
        paintShadow(p, shape, withAlpha(look.accent, 0.45), 0.9 * r);
    }
    const QLinearGradient selection = diagonal(rect, look.accent, look.accentEnd);
    if (look.selectionFilled) {
        p.fillPath(shape, selection);
        QLinearGradient specular(rect.topLeft(), rect.bottomLeft());
        specular.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.22));
        specular.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.04));
        specular.setColorAt(1, Qt::transparent);
        // Plus adds the white to what lies under it instead of blending, so the specular only
        // brightens the fill.
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.fillPath(shape, specular);
    } else {
        p.fillPath(shape, look.selectionSlot);
        // The outline is a fifth of the radius but never under 2: r = 8 gives 2, and r = 15 gives
        // 3.
        strokeInside(p, rect, r, std::max(0.2 * r, 2.0), selection);
    }
    p.restore();
}

void paintVeilCard(QPainter& p, const QRectF& rect, double radius, double scale, const SwitcherLook& look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Both gradient ends are thinned by cardFillOpacity, which lets a see-through card show what
    // lies under it.
    p.fillPath(roundedRect(rect, radius), diagonal(rect, withAlpha(look.cardTop, look.cardFillOpacity),
                                                   withAlpha(look.cardBottom, look.cardFillOpacity)));
    strokeInside(p, rect, radius, look.borderWidth * scale, borderGradient(rect, look));
    p.restore();
}

void paintThemedCard(QPainter& p, const QRectF& rect, double radius, double scale, const SwitcherLook& look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = roundedRect(rect, radius);
    p.fillPath(shape, diagonal(rect, look.cardTop, look.cardBottom));
    strokeInside(p, rect, radius, look.borderWidth * scale, borderGradient(rect, look));
    // The sheen runs from the top edge to the vertical centre; padding holds the lower half at the
    // transparent end.
    QLinearGradient sheen(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, sheenOpacity(look.cardTopLuminance)));
    sheen.setColorAt(1, Qt::transparent);
    sheen.setSpread(QGradient::PadSpread);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.fillPath(shape, sheen);
    p.restore();
}

double sheenOpacity(double cardTopLuminance) {
    // A darker card top gets more sheen: luminance 0 gives 0.1, 0.5 gives 0.05, and 1 gives none.
    return std::clamp((1 - cardTopLuminance) * 0.1, 0.0, 1.0);
}

QColor withWhiteAdded(const QColor& under, double opacity) {
    const QColor c = under.toRgb();
    auto up = [opacity](double v) { return std::min(1.0, v + opacity); };
    // Adds the opacity to each channel, capped at 1, and returns an opaque colour: a 0.5 grey with
    // 0.2 added becomes 0.7.
    return QColor::fromRgbF(up(c.redF()), up(c.greenF()), up(c.blueF()));
}

double scrollKnobLane(double scale) {
    return 8 * scale; // a gap, the 3-point knob, a point to the edge
}

void paintScrollKnob(QPainter& p, const QRectF& slot, double scale, const QColor& textSecondary) {
    const double width = 3 * scale;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(textSecondary, 0.5));
    // The knob is 3 units wide, as tall as the slot and one unit in from its right edge; a corner
    // radius of half its width rounds its ends.
    p.drawRoundedRect(QRectF(slot.right() - width - scale, slot.top(), width, slot.height()), width / 2,
                      width / 2);
    p.restore();
}

void drawPicture(QPainter& p, const QPixmap& picture, const QTransform& placement) {
    const QRectF area = placement.mapRect(QRectF(QPointF(0, 0), picture.deviceIndependentSize()));
    // The device scale is the length of a unit x step through the device transform, never taken
    // below 1.
    const double dpr = std::max(1.0, p.deviceTransform().map(QLineF(0, 0, 1, 0)).length());
    // Strips are 64 device pixels tall in logical units, at least 1: at dpr 2 that is 32. Each
    // strip draws the whole picture, clipped to that strip.
    const int band = std::max(1, static_cast<int>(64 / dpr));
    const QRect whole = area.toAlignedRect();
    for (int y = whole.top(); y <= whole.bottom(); y += band) {
        p.save();
        p.setClipRect(QRect(whole.left(), y, whole.width(), band), Qt::IntersectClip);
        p.setTransform(placement, true);
        p.drawPixmap(QPointF(0, 0), picture);
        p.restore();
    }
}

std::pair<QColor, QColor> backingColors(bool dark) {
    return dark ? std::pair{QColor(44, 44, 48), QColor(30, 30, 33)}
                : std::pair{QColor(246, 246, 248), QColor(232, 232, 236)};
}

// The card's fill of 0.25 gives 0.94 × 0.5 = 0.47; a fill of 0.81 gives 0.94 × 0.9 ≈ 0.85; an
// opaque card or opaque-only mode gives 1.
double backingOpacity(double cardFillOpacity, bool opaque) {
    // The material stands in for a blur that no compositor gives our windows here, so it is
    // whole unless the user made the card see-through: sharp text behind would ghost under the
    // card's own.
    if (opaque || cardFillOpacity >= 1)
        return 1.0;
    // A card the user made see-through thins the material with it, by the root of the card's
    // fill, so the material goes more slowly than the card and the text keeps something to stand
    // on.
    return 0.94 * std::sqrt(std::clamp(cardFillOpacity, 0.0, 1.0));
}

void paintBacking(QPainter& p, const QRectF& rect, double radius, bool dark, double opacity) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const auto [top, bottom] = backingColors(dark);
    p.fillPath(roundedRect(rect, radius),
               diagonal(rect, withAlpha(top, opacity), withAlpha(bottom, opacity)));
    p.restore();
}

namespace {

double luminance(const QColor& c) {
    // Each sRGB channel is linearised, then weighted, so white has luminance 1 and black 0.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double worstContrast(const QColor& ink, const std::vector<QColor>& backgrounds) {
    // Starts at 21, the highest ratio there is, so an empty list never fails a minimum.
    double worst = 21;
    for (const QColor& b : backgrounds)
        worst = std::min(worst, contrastRatio(over(ink, b), b));
    return worst;
}

} // namespace

QColor over(const QColor& ink, const QColor& background) {
    const double a = ink.alphaF();
    auto mix = [a](double f, double b) { return f * a + b * (1 - a); };
    return QColor::fromRgbF(mix(ink.redF(), background.redF()), mix(ink.greenF(), background.greenF()),
                            mix(ink.blueF(), background.blueF()));
}

std::vector<QColor> textSurfaces(const QColor& cardTop, const QColor& cardBottom, double cardOpacity,
                                 const QColor& border, bool dark) {
    const auto [top, bottom] = backingColors(dark);
    const QColor a = over(withAlpha(cardTop, cardOpacity), top),
                 b = over(withAlpha(cardBottom, cardOpacity), bottom);
    const QColor cap = withAlpha(border, 0.6);
    // The order matters to inkOnMaterial: the two card ends over the backing, then the key-cap
    // tint (border at 60%) over each of them.
    return {a, b, over(cap, a), over(cap, b)};
}

std::vector<QColor> throughMaterial(const QColor& cardTop, const QColor& cardBottom, double cardOpacity,
                                    bool dark, double materialOpacity) {
    // An opaque material lets nothing through, and the empty list makes the later legibleInk
    // against it return its ink unchanged.
    if (materialOpacity >= 1)
        return {};
    const auto [top, bottom] = backingColors(dark);
    std::vector<QColor> out;
    for (const QColor behind : {QColor(Qt::black), QColor(Qt::white)}) {
        out.push_back(over(withAlpha(cardTop, cardOpacity), over(withAlpha(top, materialOpacity), behind)));
        out.push_back(
            over(withAlpha(cardBottom, cardOpacity), over(withAlpha(bottom, materialOpacity), behind)));
    }
    return out;
}

MaterialInk inkOnMaterial(const QColor& text, const QColor& textSecondary, const QColor& cardTop,
                          const QColor& cardBottom, double cardOpacity, const QColor& border, bool dark,
                          double materialOpacity) {
    // The desktop's text colours are made for its own surfaces, the theme's for its opaque card;
    // on the material drawn in their place, or a card that lets it show through, they must still
    // read clearly, and with room for what shows through where anything can.
    MaterialInk m;
    m.surfaces = textSurfaces(cardTop, cardBottom, cardOpacity, border, dark);
    const auto through = throughMaterial(cardTop, cardBottom, cardOpacity, dark, materialOpacity);
    m.least = materialOpacity >= 1 ? kTextContrast : kMaterialContrast;
    auto legible = [&](const QColor& ink, const std::vector<QColor>& on) {
        // Two rounds: first `least` against the surfaces, then kTextContrast against whatever
        // shows through, which may move the ink again.
        return legibleInk(legibleInk(ink, on, m.least), through, kTextContrast);
    };
    // Titles sit on the card; the secondary level also on key caps.
    m.text = legible(text, {m.surfaces[0], m.surfaces[1]});
    m.textSecondary = legible(textSecondary, m.surfaces);
    return m;
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The order of the arguments does not matter; the ratio runs from 1 to 21, as white against
    // black gives 1.05 / 0.05.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor legibleInk(const QColor& ink, const std::vector<QColor>& backgrounds, double minimum) {
    if (backgrounds.empty() || worstContrast(ink, backgrounds) >= minimum)
        return ink;
    QColor c = ink.toRgb();
    // First only opacity is raised, by 0.05 per step, for at most 20 steps, stopping once opaque:
    // alpha 0.6 tries 0.65, 0.7 and so on.
    for (int step = 0; step < 20 && c.alphaF() < 1; ++step) {
        c.setAlphaF(std::min(1.0, c.alphaF() + 0.05));
        if (worstContrast(c, backgrounds) >= minimum)
            return c;
    }
    double mean = 0;
    for (const QColor& b : backgrounds)
        mean += luminance(b) / static_cast<double>(backgrounds.size());
    // Backgrounds above a mean luminance of 0.18 count as light, so the ink moves towards black;
    // others move it towards white.
    const QColor target = mean > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor start = c;
    for (int step = 1; step <= 20; ++step) {
        // Blending goes in 5% steps and yields opaque colours; if no step reaches the minimum,
        // step 20 returns the target itself.
        const double f = step / 20.0;
        c = QColor::fromRgbF(start.redF() + (target.redF() - start.redF()) * f,
                             start.greenF() + (target.greenF() - start.greenF()) * f,
                             start.blueF() + (target.blueF() - start.blueF()) * f);
        if (worstContrast(c, backgrounds) >= minimum)
            return c;
    }
    return c;
}

QColor legibleChipInk(const Chip::Palette& chip, const std::vector<QColor>& backgrounds, double minimum) {
    // A darker ink darkens its capsule too, so the capsule is taken again from each new ink until
    // the ink reads on its own capsule.
    Chip::Palette p = chip;
    // Each round fits the original secondary ink against the capsule filled from the latest
    // palette, for at most 8 rounds, and stops early once the ink no longer changes.
    for (int round = 0; round < 8; ++round) {
        std::vector<QColor> capsule;
        for (const QColor& b : backgrounds)
            capsule.push_back(over(Chip::fill(Chip::Style::neutral, p), b));
        const QColor next = legibleInk(chip.secondary, capsule, minimum);
        if (next == p.secondary)
            break;
        p.secondary = next;
    }
    return p.secondary;
}

} // namespace ovrik::theme_drawing
