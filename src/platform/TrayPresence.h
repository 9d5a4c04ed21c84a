#pragma once

#include <functional>

namespace ovrik::platform {

// Whether a system tray runs to take the program's icon, and word when one starts or goes, told
// by the tray itself rather than asked for now and then. Main thread.
class TrayPresence {
public:
    virtual ~TrayPresence() = default;
    // The first question looks for the tray; later ones are answered from what was heard.
    virtual bool available() = 0;
    // `changed` is called on the main thread with the new presence each time it changes.
    virtual void watch(std::function<void(bool available)> changed) = 0;
};

} // namespace ovrik::platform
