#pragma once

class QComboBox;
class QLineEdit;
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
// Gives `button` at least kButtonSide beside its icon and text on either side: a style sets a
// button with an icon tight around it, and a larger desktop font leaves its text at the edges.
inline constexpr int kButtonSide = 12;
void pad(QPushButton& button);

} // namespace ovrik::control_text
