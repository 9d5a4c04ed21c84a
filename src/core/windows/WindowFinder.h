#pragma once

#include "core/windows/Window.h"

#include <vector>

namespace ovrik {

// The windows of one application, elements attached, for the switcher.
class WindowFinder {
public:
    virtual ~WindowFinder() = default;
    virtual std::vector<Window> getLiveWindows(int32_t pid) = 0;
};

} // namespace ovrik
