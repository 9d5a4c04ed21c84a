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

// The contrast of text a widget draws itself inside `area` of `image`: its ink (the commonest
// colour clearly apart from the background) against the background (the commonest colour). Drawn
// at twice the size, a stroke's middle has the ink's own colour.
double paintedTextContrast(const QImage& image, const QRect& area);

} // namespace ovrik::test
