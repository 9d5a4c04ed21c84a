#pragma once

#include "core/support/Signal.h"

namespace ovrik {

// A one-shot request from the settings shell's header to a pane ("Add Shortcut", "Refresh"):
// the shell raises it, the pane acts when it sees it raised and lowers it again, so every press
// is acted on once. Main thread only.
class RequestFlag {
public:
    bool value() const { return value_; }
    void set(bool value) {
        if (value_ == value)
            return;
        value_ = value;
        // A copy: a slot that lowers the flag must not change what later slots are told.
        const bool told = value_;
        changed.emit(told);
    }
    Signal<bool> changed;

private:
    bool value_ = false;
};

} // namespace ovrik
