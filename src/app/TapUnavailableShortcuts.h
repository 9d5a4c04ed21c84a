#pragma once

#include "core/settings/UnavailableShortcuts.h"
#include "core/shell/SwitchingServices.h"

#include <memory>

namespace ovrik::app {

// The settings panes' view of the chords another program holds, read from the global tap. The
// tap is made with the switching engine at launch, so the panes (opened later) subscribe on their
// first look rather than forcing the engine into being while the program is still being put
// together.
class TapUnavailableShortcuts : public UnavailableShortcuts {
public:
    explicit TapUnavailableShortcuts(std::shared_ptr<SwitchingServices> switching)
        : switching_(std::move(switching)) {}

    std::vector<ParsedShortcut> unavailableShortcuts() const override {
        auto& tap = switching_->tap();
        if (!forwarding_.connected())
            forwarding_ =
                tap.unavailableShortcutsChanged.connect([this] { unavailableShortcutsChanged.emit(); });
        return tap.unavailableShortcuts();
    }

private:
    std::shared_ptr<SwitchingServices> switching_;
    mutable Connection forwarding_;
};

} // namespace ovrik::app
