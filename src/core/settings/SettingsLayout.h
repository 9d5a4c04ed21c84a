#pragma once

#include "platform/Geometry.h"

namespace ovrik::SettingsLayout {

// The settings window's size when nothing is saved, and the smallest content it allows.
inline constexpr platform::Size kDefaultSize{1040, 720};
inline constexpr platform::Size kMinimumSize{720, 500};
inline constexpr double kSidebarWidth = 224;

// How the detail column of width W places a pane: its header at most `cap` wide and centred,
// the pane's content inset by `inset` on each side so that a scroll view still spans the column.
struct PaneColumn {
    double cap = 0;
    double inset = 0;
    bool operator==(const PaneColumn&) const = default;
};
PaneColumn paneColumn(double width);

// A saved frame brought inside the visible frame of its screen: no larger than it, and moved in
// where it sticks out. Works in either vertical orientation, since only extents are compared.
platform::Rect clampedFrame(const platform::Rect& frame, const platform::Rect& visible);

} // namespace ovrik::SettingsLayout
