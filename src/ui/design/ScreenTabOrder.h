#pragma once

#include <vector>

class QWidget;

namespace ovrik {

// The Tab order of what a reader sees: the Tab stops inside `root` (visible, enabled, taking the
// focus from Tab, outside windows of their own) top to bottom, and left to right along a row.
// Controls side by side are one row when each one's middle lies within the other's height. The
// content of a scroll view goes as one block in the view's place, in its own unscrolled order,
// after the view itself where that is a stop.
std::vector<QWidget*> tabStopsInScreenOrder(QWidget* root);

// Moves the focus from the focused stop of `stops` to the next one (or the previous one), round
// past the end. False where the focus is on none of them.
bool focusNextOf(const std::vector<QWidget*>& stops, bool next);

} // namespace ovrik
