#pragma once

#include "ui/switcher/SwitcherLook.h"

#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <utility>
#include <vector>

class QPainter;

namespace ovrik::theme_drawing {

// A rounded rectangle; the toolkit's circular corners stand in for continuous ones.
QPainterPath roundedRect(const QRectF& rect, double radius);
// The pixels a rounded rectangle at the origin covers whole. Without a compositor a window shows
// what it painted as it is, premultiplied: a pixel on the shape's antialiased edge would show as a
// dark fringe, so a window cut to its card keeps only these.
QRegion wholePixelsOfRoundedRect(const QSize& size, double radius);
// A blurred copy of `shape` in `color` behind where the shape is drawn; `radius` is the blur's.
void paintShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius);
// The highlight behind a selected row: a filled gradient with a sheen, or an outlined slot,
// with the accent glows when the look has them.
void paintSelectionBackground(QPainter& painter, const QRectF& rect, double radius, const SwitcherLook& look);
// The translucent card: the card gradient at the look's fill opacity, with the inner border.
void paintVeilCard(QPainter& painter, const QRectF& rect, double radius, double scale,
                   const SwitcherLook& look);
// The opaque card: the card gradient, the inner border and a light sheen on dark tops.
void paintThemedCard(QPainter& painter, const QRectF& rect, double radius, double scale,
                     const SwitcherLook& look);
// The material behind a card drawn by the system: a dark or light frosted fill at `opacity`
// (see backingOpacity).
void paintBacking(QPainter& painter, const QRectF& rect, double radius, bool dark, double opacity);
// How opaque that material is drawn under a card of `cardFillOpacity` (a painted card's, or for the
// desktop's own material what the transparency leaves of it, which is the same number): fully
// where it must be `opaque` (nothing composites the window, or reduce transparency is on) and
// where the user made nothing see-through; else thinned with the card, so that a card the user
// made see-through shows what is behind it.
double backingOpacity(double cardFillOpacity, bool opaque);
// The least contrast of text on what it is drawn on.
inline constexpr double kTextContrast = 4.5;
// The least contrast of text on that material: the reading threshold with a margin for the
// windows that show through it.
inline constexpr double kMaterialContrast = 5.5;
// The two ends of that material's gradient, opaque.
std::pair<QColor, QColor> backingColors(bool dark);

// The opaque colours a card over the material shows where text is drawn: the two ends of the
// card (at `cardOpacity` over the material's ends; with 0, the material itself) and a key cap
// (the border at 0.6) over each. The first two are the card's own. What shows through a thinned
// material is taken to be of the material's own shade, as a blur would average it; the margin of
// kMaterialContrast is for what differs from it.
std::vector<QColor> textSurfaces(const QColor& cardTop, const QColor& cardBottom, double cardOpacity,
                                 const QColor& border, bool dark);
// The card's two ends (at `cardOpacity`; with 0, the material alone) over the material at
// `materialOpacity`, over black and over white behind it: where text must still read when the user
// thinned the material, whatever window is behind. Empty where the material is opaque.
std::vector<QColor> throughMaterial(const QColor& cardTop, const QColor& cardBottom, double cardOpacity,
                                    bool dark, double materialOpacity);
// The text of an overlay drawn on the material (with a card over it at `cardOpacity`; 0 where the
// material is the card), made to read on the material as it is painted, at `materialOpacity`.
struct MaterialInk {
    QColor text, textSecondary;
    std::vector<QColor> surfaces; // textSurfaces: what the text is drawn on
    // The least contrast ink must reach on those surfaces: kTextContrast on an opaque material,
    // through which nothing shows; kMaterialContrast on a thinned one.
    double least = kTextContrast;
};
MaterialInk inkOnMaterial(const QColor& text, const QColor& textSecondary, const QColor& cardTop,
                          const QColor& cardBottom, double cardOpacity, const QColor& border, bool dark,
                          double materialOpacity);
// `ink` at its opacity over the opaque `background`.
QColor over(const QColor& ink, const QColor& background);

// `ink` made to reach `minimum` contrast over each of `backgrounds` (opaque colours): first more
// opaque, then, if that is not enough, moved toward black or white. Ink that already reaches it
// is returned unchanged.
QColor legibleInk(const QColor& ink, const std::vector<QColor>& backgrounds, double minimum);
// The neutral chip's ink (`chip.secondary`) made to reach `minimum` on its capsule, a fill of that
// same ink, over each of `backgrounds` (opaque colours); unchanged when it already does.
QColor legibleChipInk(const Chip::Palette& chip, const std::vector<QColor>& backgrounds, double minimum);
// How much white the sheen of an opaque card adds at its top: more the darker the top.
double sheenOpacity(double cardTopLuminance);
// `under` with white at `opacity` added, as the plus-lighter blend draws it.
QColor withWhiteAdded(const QColor& under, double opacity);
// The thin scroll indicator of both overlays' lists: a rounded bar 3 × `scale` wide, inset by
// `scale` from the right edge of `slot` and as tall as it, in the secondary text at half strength.
void paintScrollKnob(QPainter& painter, const QRectF& slot, double scale, const QColor& textSecondary);
// The width a list that scrolls gives up at its right for the knob, so no row runs under it.
double scrollKnobLane(double scale);

// Draws `picture`, placed by `placement` (from the picture's coordinates to the painter's), clipped
// to whole device pixels of the painter. The toolkit hands every blend of a hundred lines or more
// to its thread pool; for a picture the size of an overlay, redrawn for each frame of an
// animation, the hand-offs cost more than the blending, so it is drawn in bands of fewer lines.
void drawPicture(QPainter& painter, const QPixmap& picture, const QTransform& placement = {});

// WCAG contrast ratio between two opaque colours.
double contrastRatio(const QColor& a, const QColor& b);

} // namespace ovrik::theme_drawing
