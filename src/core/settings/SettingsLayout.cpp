/*
 * Computes where a settings pane sits inside the detail column, and pulls a saved window frame
 * back onto its screen's visible area.
 */
#include "core/settings/SettingsLayout.h"

#include "core/design/DesignMetrics.h"

#include <algorithm>

namespace ovrik::SettingsLayout {

PaneColumn paneColumn(double width) {
    const double cap = DesignMetrics::paneCap(width);
    // Splits the leftover width evenly, never below zero: width 800 with cap 600 gives inset 100.
    return {cap, std::max(0.0, (width - cap) / 2)};
}

platform::Rect clampedFrame(const platform::Rect& frame, const platform::Rect& visible) {
    platform::Rect out;
    out.width = std::min(frame.width, visible.width);
    out.height = std::min(frame.height, visible.height);
    // The width is already capped, so the upper bound never falls below visible.x: visible 0–1000,
    // frame x 900 width 300 gives x 700.
    out.x = std::min(std::max(frame.x, visible.x), visible.x + visible.width - out.width);
    out.y = std::min(std::max(frame.y, visible.y), visible.y + visible.height - out.height);
    return out;
}

} // namespace ovrik::SettingsLayout
