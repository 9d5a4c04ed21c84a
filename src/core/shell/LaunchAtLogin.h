#pragma once

#include "platform/LoginItems.h"

#include <memory>

namespace ovrik {

// Brings the login-item registration in line with the launch-at-login option. Keeps no state:
// the registration lives in the system.
class LaunchAtLogin {
public:
    explicit LaunchAtLogin(std::shared_ptr<platform::LoginItems> items) : items_(std::move(items)) {}
    // Registers or unregisters as needed; a failure is only logged.
    void setEnabled(bool on);

private:
    std::shared_ptr<platform::LoginItems> items_;
};

} // namespace ovrik
