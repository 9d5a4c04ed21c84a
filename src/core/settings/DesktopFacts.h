#pragma once

#include "core/support/Signal.h"

#include <optional>

namespace ovrik {

// What the shell last heard of the desktop around the program, for the panes that speak of it:
// whether an EWMH window manager runs and whether a system tray takes the program's icon. The
// shell sets each fact when it hears of it, and `changed` follows at once: a pane says what the
// desktop offers now, not what it offered when the pane was opened. Main thread.
class DesktopFacts {
public:
    // Absent until the shell first says.
    std::optional<bool> windowManager() const { return windowManager_; }
    std::optional<bool> tray() const { return tray_; }

    // Each emits `changed` when the fact differs from the one known.
    void setWindowManager(bool runs) { set(windowManager_, runs); }
    void setTray(bool available) { set(tray_, available); }

    Signal<> changed;

private:
    void set(std::optional<bool>& fact, bool value) {
        if (fact == value)
            return;
        fact = value;
        changed.emit();
    }

    std::optional<bool> windowManager_;
    std::optional<bool> tray_;
};

} // namespace ovrik
