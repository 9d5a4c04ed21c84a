#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

class QWidget;

namespace ovrik::test {

// The WCAG contrast ratio of `ink` (with its opacity) over the opaque `background`.
double contrast(const QColor& ink, const QColor& background);
// The commonest colour of `image` inside `area`: what text in that area is drawn on.
QColor commonest(const QImage& image, const QRect& area);

// The texts of `root` that read below 4.5:1 on what is painted behind them: every visible, enabled
// label with text, grey or coloured, in the colour it is given, on the commonest colour of the
// window's own pixels under it (the window, a card, a tinted field, a banner). Each as its text,
// colours and ratio.
QStringList unreadableTexts(QWidget& root);

// `root` as a screen of twice the density shows it: a stroke's middle has its ink's own colour.
QImage renderedAtDouble(QWidget& root);

// The texts of `root` that its controls draw themselves and that read below 4.5:1 on what is
// painted behind them: the titles of buttons, link rows and drop-downs, a text field's text or its
// placeholder, the glyphs of key caps, a desktop tile's number. Measured on `root` drawn at twice
// the size, inside each control's frame. Disabled controls are left out. Each as its text and ratio.
QStringList unreadablePaintedTexts(QWidget& root);

// The parts of `root` a user must see that stand out below 3:1 from what is drawn behind them:
// symbols (of rows, sections, states, desktop tiles and buttons that show only a symbol), the
// placeholders of missing icons, the bars of counts, the outlines of key caps, the tracks of
// switches and the knobs of sliders. Measured as the screen shows them: a symbol's ink (the colour
// in its box that stands out most, filling two pixels or more) against the commonest colour around
// its box; an outline's commonest colour within a point inside it (where a line along the edge is
// drawn), against the commonest colour just outside. Disabled controls are left out. Each as what it is, its
// colours and ratio.
QStringList unseenParts(QWidget& root);

// How a symbol drawn inside `box` of `screen` (a picture as the screen shows it) stands out from
// the commonest colour around the box, as unseenParts measures it.
double symbolContrast(const QImage& screen, const QRect& box);

// The contrast of text a widget draws itself inside `area` of `image`: its ink (the commonest
// colour clearly apart from the background) against the background (the commonest colour). Drawn
// at twice the size, a stroke's middle has the ink's own colour.
double paintedTextContrast(const QImage& image, const QRect& area);

} // namespace ovrik::test
