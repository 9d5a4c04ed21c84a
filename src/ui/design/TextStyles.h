#pragma once

#include "core/theming/Color.h"

#include <QColor>
#include <QFont>

#include <initializer_list>

namespace ovrik {

// The text styles of the interface, fixed once here so every view uses the same sizes.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    caption,
    caption2
};

struct TextStyles {
    static QFont font(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight);
    // The windows' text (settings, onboarding): the system font at a size in points for a body
    // text of 13, the desktop's font setting the body and the size keeping its proportion to it.
    // The text styles are set this way.
    static QFont scaled(double points, QFont::Weight weight = QFont::Normal);
    // The system font at a size in points, which are the toolkit's device-independent pixels,
    // whatever the desktop's font size: for the overlays, which lay out their own pixels.
    static QFont system(double points, QFont::Weight weight = QFont::Normal);

    // Foreground levels of the current look. The secondary level is the one for small text: it
    // reads at 4.5:1 or more on the window and on a card. The tertiary level is for symbols and
    // placeholders, never for text: dim, yet standing out at 3:1 on the window and on a card.
    static QColor primary();
    static QColor secondary();
    static QColor tertiary();
    // The same levels as theme colours, for views that resolve their colour when they paint (a
    // symbol of the kit is drawn visible, as `visible` makes it).
    static Color primaryTint();
    static Color secondaryTint();
    static Color tertiaryTint();
    // Rules between rows and panes: lines that only group what a user reads, dimmer than anything
    // a user must see.
    static QColor rule();

    // What a card shows behind its text: its fill over the window.
    static QColor cardBackground();
    // `fill` (with its opacity) laid over the window.
    static QColor onWindow(const QColor& fill);
    // The WCAG contrast ratio of `text` (with its opacity) over an opaque `background`.
    static double contrast(const QColor& text, const QColor& background);
    // `ink`, moved toward the primary text colour as far as small text on the window or a card
    // needs to reach 4.5:1.
    static QColor legible(const QColor& ink);
    // `ink`, moved toward the primary text colour as far as a part a user must see (a symbol, a
    // placeholder, an outline, a track) needs to stand out at 3:1 from the window and a card.
    static QColor visible(const QColor& ink);
    // `ink`, moved toward the primary text colour until it stands out at 3:1 from every background.
    static QColor visibleOver(const QColor& ink, std::initializer_list<QColor> backgrounds);
    // `ink`, moved toward the primary text colour as far as it needs to stand out at 3:1 from `tint`
    // (a fill with its opacity) laid over the window and over a card.
    static QColor visibleOnTint(const QColor& ink, const QColor& tint);
    // The accent as text (links, the current desktop's badge, accented captions): the desktop's
    // accent, moved toward the primary text colour as far as 4.5:1 on the window, a card and the
    // accent's tint over either needs.
    static QColor link();
    // `ink`, moved toward the primary text colour until it reads at 4.5:1 on every background.
    static QColor readableOver(const QColor& ink, std::initializer_list<QColor> backgrounds);
    // `ink`, moved toward the primary text colour as far as it needs to read at 4.5:1 on `tint` (a
    // fill with its opacity: a field's, a highlight's) laid over the window and over a card.
    static QColor readableOnTint(const QColor& ink, const QColor& tint);
};

} // namespace ovrik
