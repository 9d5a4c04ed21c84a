#pragma once

class QAbstractScrollArea;

namespace ovrik {

// Makes `page` a page the keyboard reads: a Tab stop of its own that shows the kit's focus ring
// around its edge while it has the keyboard focus, and scrolls on the arrows, Page Up and Page
// Down, Home and End. A page that holds nothing to press (Help) is read this way; one that does
// is read this way too, without tabbing through every control down to the part wanted.
void makeKeyboardPage(QAbstractScrollArea* page);

} // namespace ovrik
