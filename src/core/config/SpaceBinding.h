#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovrik {

// One desktop shortcut.
struct SpaceBinding {
    int64_t position = 0; // 1-based across all displays; not checked here
    std::vector<std::string> shortcut;
    bool enabled = true;

    bool operator==(const SpaceBinding&) const = default;
};

} // namespace ovrik
