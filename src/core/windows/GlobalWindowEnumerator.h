#pragma once

#include "core/windows/WindowServerWindows.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// The windows of several applications at once, straight from the window-server listing: no
// elements are attached or searched for, so the palette can afford a fresh list each time it
// opens. One listing of every desktop serves all the applications; when it fails, each
// application is listed on its own, so that one application's failure costs that application
// only. Safe on any background queue.
struct GlobalWindowEnumerator {
    struct RawWindow {
        uint32_t id = 0;
        int32_t pid = 0; // the process it was listed for
        std::optional<std::string> title;
        std::optional<platform::Rect> bounds;
    };

    // Grouped by process in the order given (a process given twice is listed twice), each
    // group in the server's order. A process whose listing fails is skipped.
    static std::vector<RawWindow> windows(WindowServer& server, const std::vector<int32_t>& pids);
};

} // namespace ovrik
