#pragma once

#include <cstdint>
#include <string>

namespace ovrik {

// One row of the App Switcher overlay. Identified by `id` alone: rows are keyed by it, the list
// scrolls to it and it is compared with the focused window's number.
struct SwitcherItem {
    uint32_t id = 0;
    std::string title; // empty when the window has none
};

} // namespace ovrik
