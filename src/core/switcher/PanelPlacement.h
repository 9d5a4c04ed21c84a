#pragma once

#include "core/config/ConfigEnums.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace ovrik {

// Screen space: points, origin at the bottom-left of the primary screen, y upwards.
struct ScreenPoint {
    double x = 0;
    double y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    // The global display space's rule (platform::Rect::contains) seen with y upwards: a frame
    // holds its left and top edges but not its right and bottom ones. A point on the edge shared
    // by two screens belongs to exactly one of them, and a pointer on a screen's top row of
    // pixels to that screen.
    bool contains(ScreenPoint p) const { return p.x >= x && p.x < maxX() && p.y > y && p.y <= maxY(); }
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenFrames {
    ScreenRect frame;
    ScreenRect visibleFrame; // without panels and docks
};

// Where the switcher panel goes. Screens are listed with the primary (menu-bar) screen first;
// `mainScreen` is the toolkit's fallback screen, when it has one.
namespace panel_placement {

inline constexpr double screenMargin = 24;

std::optional<size_t> menuBarScreen(const std::vector<ScreenFrames>& screens,
                                    std::optional<size_t> mainScreen);
std::optional<size_t> mouseScreen(const std::vector<ScreenFrames>& screens, ScreenPoint mouse,
                                  std::optional<size_t> mainScreen);
std::optional<size_t> targetScreen(HUDPlacement placement, const std::vector<ScreenFrames>& screens,
                                   ScreenPoint mouse, std::optional<size_t> mainScreen);
// The height the list may use on a screen with this visible frame.
inline double maxPanelHeight(const ScreenRect& visible) {
    return visible.height - screenMargin;
}
// The panel's frame: centred in the visible frame, pushed back inside at the far edges, and at
// the near (left, bottom) edge when larger than the visible frame. Without a screen, at the origin.
ScreenRect frame(const std::optional<ScreenRect>& visible, double width, double height);

} // namespace panel_placement

} // namespace ovrik
