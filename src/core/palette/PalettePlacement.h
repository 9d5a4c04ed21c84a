#pragma once

#include "core/config/ConfigEnums.h"
#include "platform/Displays.h"

#include <optional>
#include <vector>

namespace ovrik {

// Where the palette panel goes: centred horizontally on the chosen screen's visible area, its
// top edge 18 % of that area's height below the area's top.
struct PalettePlacement {
    // The panel's frame in screen space (y up). `screens` lists the main screen first;
    // `pointer` is in the global display space. With no screen at all the area is the panel's
    // own size at the origin.
    static platform::Rect frame(HUDPlacement placement, const std::vector<platform::Screen>& screens,
                                std::optional<platform::Point> pointer, platform::Size size);
    // The same rectangle in the global display space (y down from the main screen's top).
    static platform::Rect toGlobal(const platform::Rect& screenRect,
                                   const std::vector<platform::Screen>& screens);
};

} // namespace ovrik
