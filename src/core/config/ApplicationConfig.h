#pragma once

#include <string>
#include <vector>

namespace ovrik {

// One application shortcut; the configuration keys it by the application's display name.
struct ApplicationConfig {
    std::string bundleId;
    std::vector<std::string> shortcut; // tokens, modifiers first and the key last; not checked here
    bool enabled = true;

    bool operator==(const ApplicationConfig&) const = default;
};

} // namespace ovrik
