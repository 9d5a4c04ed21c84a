#pragma once

#include <QApplication>
#include <QWidget>

#include <vector>

namespace ovrik::test {

// The program's top-level windows of type `T` that are shown now, in Qt's order.
template <class T> std::vector<T*> visibleWindows() {
    std::vector<T*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<T*>(w); window && window->isVisible())
            shown.push_back(window);
    return shown;
}

} // namespace ovrik::test
