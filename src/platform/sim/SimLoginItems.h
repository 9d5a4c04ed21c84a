#pragma once

#include "platform/LoginItems.h"

#include <optional>
#include <string>
#include <vector>

namespace ovrik::sim {

// A login-item registration held in memory. `calls` journals "register" and "unregister";
// a set `failure` makes both fail with that text and leaves the status as it was.
class SimLoginItems : public platform::LoginItems {
public:
    platform::LoginItemStatus status() const override { return current; }
    std::expected<void, std::string> registerItem() override {
        calls.push_back("register");
        if (failure)
            return std::unexpected(*failure);
        current = platform::LoginItemStatus::enabled;
        return {};
    }
    std::expected<void, std::string> unregisterItem() override {
        calls.push_back("unregister");
        if (failure)
            return std::unexpected(*failure);
        current = platform::LoginItemStatus::notRegistered;
        return {};
    }

    platform::LoginItemStatus current = platform::LoginItemStatus::notRegistered;
    std::optional<std::string> failure;
    std::vector<std::string> calls;
};

} // namespace ovrik::sim
