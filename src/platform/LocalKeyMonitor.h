#pragma once

#include "platform/KeyEventSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ovrik::platform {

// A key event of one of the program's own windows, translated the way the session-wide tap
// translates its keys (virtual key codes and KeyFlags bits).
struct LocalKeyEvent {
    // keysTaken: another program took the keyboard while one of our windows had the focus (a key
    // binding of the window manager, such as its window cycling, or a menu it opened): the key
    // pressed goes to that program, not to us. It carries no key and no flags.
    enum class Kind { keyDown, flagsChanged, keysTaken };
    Kind kind = Kind::keyDown;
    // The virtual key code of the physical key; kUnknownKeyCode when the backend cannot tell.
    int64_t keyCode = 0;
    uint64_t flags = 0;
    // What the key types when no modifier other than Shift is held; empty when it types nothing.
    std::string charactersIgnoringModifiers;

    static constexpr int64_t kUnknownKeyCode = -1;
};

// Sees the key-downs and modifier changes of our own windows before the windows do, their menu
// and window shortcuts and focus keys (Tab) included, and when another program takes the keyboard
// from them. Key releases are not watched. Main thread.
class LocalKeyMonitor {
public:
    using Handler = std::function<KeyVerdict(const LocalKeyEvent&)>;

    virtual ~LocalKeyMonitor() = default;
    // Installs a handler; a swallowed event reaches no window. Releasing the returned token removes
    // the handler. While a handler is installed the windows' own shortcuts stand aside, so a key
    // the handler passes still reaches the focused control but triggers no shortcut. A passed
    // event may be offered again as it travels on to the focused control and its parents.
    [[nodiscard]] virtual std::shared_ptr<void> addMonitor(Handler handler) = 0;
};

} // namespace ovrik::platform
