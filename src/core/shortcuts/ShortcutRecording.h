#pragma once

namespace ovrik {

// Raised by the shortcut recorder while it captures a chord, so that the keyboard tap lets every
// key-down through to the settings window. Main thread only.
struct ShortcutRecording {
    static inline bool isActive = false;
};

} // namespace ovrik
