/*
 * Chooses the screen for the switcher panel, either the first listed screen or the one under the
 * pointer, with mainScreen as the fallback. It then places the panel's frame centred in that
 * screen's visible frame and clamped to its edges.
 */
#include "core/switcher/PanelPlacement.h"

#include <algorithm>

namespace ovrik::panel_placement {

std::optional<size_t> menuBarScreen(const std::vector<ScreenFrames>& screens,
                                    std::optional<size_t> mainScreen) {
    if (!screens.empty())
        return 0;
    return mainScreen;
}

std::optional<size_t> mouseScreen(const std::vector<ScreenFrames>& screens, ScreenPoint mouse,
                                  std::optional<size_t> mainScreen) {
    // The first screen that holds the pointer wins. A pointer off every screen falls back to
    // mainScreen, which may itself be empty.
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].frame.contains(mouse))
            return i;
    return mainScreen;
}

std::optional<size_t> targetScreen(HUDPlacement placement, const std::vector<ScreenFrames>& screens,
                                   ScreenPoint mouse, std::optional<size_t> mainScreen) {
    if (placement == HUDPlacement::menuBarScreen)
        return menuBarScreen(screens, mainScreen);
    return mouseScreen(screens, mouse, mainScreen);
}

ScreenRect frame(const std::optional<ScreenRect>& visible, double width, double height) {
    const ScreenRect v = visible.value_or(ScreenRect{0, 0, width, height});
    // Example: a visible frame {0, 0, 1000, 800} and a 400-wide panel give x = max(0, min(600,
    // 300)) = 300. A 1200-wide panel gives max(0, min(-200, -100)) = 0, which pins it to the left
    // edge.
    const double x = std::max(v.x, std::min(v.maxX() - width, v.midX() - width / 2));
    const double y = std::max(v.y, std::min(v.maxY() - height, v.midY() - height / 2));
    return {x, y, width, height};
}

} // namespace ovrik::panel_placement
