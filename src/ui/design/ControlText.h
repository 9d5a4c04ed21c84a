#pragma once

class QAbstractButton;
class QComboBox;
class QFont;
class QLineEdit;
class QPixmap;
class QPushButton;

namespace ovrik::control_text {

// Where the text of the settings window's text fields and drop-downs starts, from their left
// edge. Styles put it anywhere from against the border to a few points in; the window's own
// controls (the recording hint, the key caps) keep their content further from their edges.
inline constexpr int kLeft = 8;

// How far a line edit's text starts from its left edge in its style, without text margins.
int lineEditTextLeft(const QLineEdit& field);
// How far a drop-down's current text (or icon) starts from its left edge in its style.
int comboTextLeft(const QComboBox& box);
// Gives `field` the text margin that starts its text at kLeft, or where its style puts it where
// that is further in, and a placeholder that reads at 4.5:1 on the field: a desktop theme may leave
// the toolkit's light default there (black at half strength, dark on a dark field and short of
// 4.5:1 on a white one).
void pad(QLineEdit& field);

// The room between an icon or a symbol and the text beside it, for text in `font`: 7 pixels, more
// for a larger font (a third of its line); the first letter's softened edge may take one. A style
// leaves 2 to 4 beside a button's icon, made for pictures that keep some room inside their
// squares; the kit's symbols fill theirs to the edge.
int iconGap(const QFont& font);
// Gives `button` `icon` (a symbol's picture) with iconGap between it and the button's text.
void setIcon(QAbstractButton& button, const QPixmap& icon);
// Gives a push or tool button that shows an icon beside its text, and has not had it from setIcon,
// iconGap between the two.
void keepIconRoom(QAbstractButton& button);
// Gives `button` at least kButtonSide beside its icon and text on either side: a style sets a
// button with an icon tight around it, and a larger desktop font leaves its text at the edges.
inline constexpr int kButtonSide = 12;
void pad(QPushButton& button);

} // namespace ovrik::control_text
