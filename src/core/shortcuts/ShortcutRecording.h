#pragma once

#include <atomic>

namespace ovrik {

// Raised by the shortcut recorder while it captures a chord, so that the keyboard tap lets every
// key-down through to the settings window. Set on the main thread; read by the tap also on the
// thread that answers chord presses.
struct ShortcutRecording {
    static inline std::atomic<bool> isActive = false;
};

} // namespace ovrik
