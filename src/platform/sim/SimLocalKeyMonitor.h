#pragma once

#include "platform/LocalKeyMonitor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ovrik::sim {

// Our own windows' keys, typed by a test. Installed handlers see each event newest first, as
// nested monitors do; the first that swallows it ends its way.
class SimLocalKeyMonitor : public platform::LocalKeyMonitor {
public:
    std::shared_ptr<void> addMonitor(Handler handler) override;

    // A key-down with the modifiers held now (plus `extraFlags`); the answer says whether the
    // window would have received it.
    platform::KeyVerdict press(int64_t keyCode, std::string characters, uint64_t extraFlags = 0);
    // The modifiers become `flags`; monitors see the change.
    platform::KeyVerdict setModifiers(uint64_t flags);
    // Another program takes the keyboard (the window manager's binding for the chord being typed).
    void takeKeys();

    size_t installedCount() const { return handlers_->size(); }
    int installs() const { return installs_; }

private:
    platform::KeyVerdict deliver(const platform::LocalKeyEvent& event);

    struct Entry {
        Handler handler;
    };
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> handlers_ =
        std::make_shared<std::vector<std::shared_ptr<Entry>>>();
    uint64_t modifiers_ = 0;
    int installs_ = 0;
};

} // namespace ovrik::sim
