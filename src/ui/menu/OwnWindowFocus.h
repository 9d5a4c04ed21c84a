#pragma once

#include "platform/OwnWindows.h"

#include <QObject>

#include <memory>

class QWidget;

namespace ovrik {

// Every window the program opens takes the keyboard: the settings window and its sheets, the
// welcome window, what's new, the alerts (a launch that failed, a file that nothing opens, an
// update) and the file dialogs. The toolkit asks for the focus as an application would, which a
// window manager may refuse to a window that comes a moment after the user asked for it; each
// such window is also asked for as a request made for the user, which is honoured. Menus, tool
// tips, the overlay and the search switcher are not windows of that kind. One is installed on
// the application for the life of the program.
class OwnWindowFocus : public QObject {
public:
    // `ownWindows` may be null: the toolkit's own activation only.
    explicit OwnWindowFocus(std::shared_ptr<platform::OwnWindows> ownWindows, QObject* parent = nullptr);
    ~OwnWindowFocus() override;
    OwnWindowFocus(const OwnWindowFocus&) = delete;
    OwnWindowFocus& operator=(const OwnWindowFocus&) = delete;

    // Shows `window` in front with the keyboard, also when it is shown already (behind another
    // application's windows, say).
    static void present(QWidget* window);
    // Whether `window` is one that takes the keyboard when it shows.
    static bool takesKeyboard(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forward(QWidget* window);

    std::shared_ptr<platform::OwnWindows> ownWindows_;
};

} // namespace ovrik
