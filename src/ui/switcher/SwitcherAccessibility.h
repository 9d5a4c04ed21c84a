#pragma once

namespace ovrik {

// Makes the switcher view a list whose rows are accessible items, each labelled with its title
// (", current window" on the focused window's row) and selected when it is the selection.
// Installing twice is harmless.
void installSwitcherAccessibility();

} // namespace ovrik
