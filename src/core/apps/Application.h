#pragma once

#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovrik {

// One running application instance, as it was when the value was made. Only `activate` acts on
// the live instance.
struct Application {
    bool isActive = false;
    std::optional<std::string> localizedName;
    std::optional<std::string> bundleIdentifier;
    int32_t processIdentifier = 0;
    std::optional<platform::IconRef> icon;
    // Brings this instance forward; whether the platform accepted (false once it has exited).
    std::function<bool()> activate;

    Application() = default;
    Application(const platform::RunningApplication& running, std::shared_ptr<platform::Workspace> workspace);
};

} // namespace ovrik
