#include "core/palette/PalettePlacement.h"

namespace ovrik {

platform::Rect PalettePlacement::frame(HUDPlacement placement, const std::vector<platform::Screen>& screens,
                                       std::optional<platform::Point> pointer, platform::Size size) {
    const platform::Screen* chosen = screens.empty() ? nullptr : &screens.front();
    if (placement == HUDPlacement::mouseScreen && pointer) {
        // The pointer and the screens' bounds are both in the global display space, whose edge
        // rule decides a point on an edge shared by two screens.
        for (const auto& s : screens)
            if (s.bounds.contains(*pointer)) {
                chosen = &s;
                break;
            }
    }
    platform::Rect area = chosen ? chosen->visibleFrame : platform::Rect{0, 0, size.width, size.height};
    return {area.x + area.width / 2 - 0.5 * size.width,
            area.y + area.height - size.height - 0.18 * area.height, size.width, size.height};
}

platform::Rect PalettePlacement::toGlobal(const platform::Rect& r,
                                          const std::vector<platform::Screen>& screens) {
    // The main screen sits at the global display space's origin.
    const double mainHeight = screens.empty() ? 0 : screens.front().frame.height;
    return platform::ScreenSpace{{0, 0, 0, mainHeight}}.toTopDown(r);
}

} // namespace ovrik
