#pragma once

#include "core/windows/Window.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ovrik {

// The live copy of the tracked applications' windows the switcher reads before scanning.
// Main thread.
class KnownWindows {
public:
    virtual ~KnownWindows() = default;
    // Absent when the application's windows are not (yet) known.
    virtual std::optional<std::vector<Window>> windows(int32_t pid, bool includeMinimized) const = 0;
    virtual std::optional<uint32_t> focusedWindowId(int32_t pid) const = 0;
    // Refreshes the copy in the background.
    virtual void scheduleReconcile(int32_t pid, double budgetMs) = 0;
};

} // namespace ovrik
