#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ovrik {

// Every size the switcher overlay draws with, as a function of the scale, the row count and the
// height the screen allows. All sizes are multiples of the scale except the 1-point hairlines.
// Whether the list scrolls follows from these numbers alone: rows are counted as one line each
// and never measured.
struct SwitcherLayout {
    double scale = 1;

    double cardWidth = 0;
    double cardRadius = 0;
    double contentPadding = 0;
    double sectionSpacing = 0;
    double hairline = 1;
    double edgeInset = 0; // horizontal inset of the header, hairlines and footer

    double iconSize = 0;
    double headerSpacing = 0;
    double appNameFontSize = 0;
    double headerMinGap = 0;

    double rowRadius = 0;
    double rowHeight = 0;
    double rowSpacing = 0;
    double rowMinContentHeight = 0;
    double rowPaddingH = 0;
    double rowPaddingV = 0;
    double rowItemSpacing = 0;
    double titleFontSize = 0;
    double returnGlyphSize = 0;

    double markerFrame = 0;
    double markerDot = 0;
    double markerRingWidth = 0;
    double markerRingOutset = 0;
    double markerShadowRadius = 0;

    double emptyFontSize = 0;
    double emptyPadding = 0;
    double emptySpacing = 0;

    double hintSpacing = 0;
    double hintInnerSpacing = 0;
    double capSpacing = 0;
    double hintLabelFontSize = 0;
    double capFontSize = 0;
    double capMinWidth = 0;
    double capPaddingH = 0;
    double capPaddingV = 0;
    double capRadius = 0;

    size_t itemCount = 0;
    double estimatedRowsHeight = 0;
    double rowsAreaCap = 0;
    bool needsScroll = false;
    size_t scrollRowCount = 0; // whole rows the scroll area shows, at least three
    double scrollAreaHeight = 0;
    std::string windowCountText;

    static SwitcherLayout compute(double scale, size_t itemCount, double maxPanelHeight);
};

// "1 window", "0 windows", "12 windows".
std::string windowCountText(size_t count);
// What a row shows for a title: "Untitled" stands in for an empty one.
std::string displayTitle(const std::string& title);
// The row's spoken label: the shown title, and ", current window" on the focused window's row.
std::string rowAccessibilityLabel(const std::string& title, bool isCurrent);
// The selected row, or none when the selection lies outside the rows.
std::optional<size_t> selectedRow(long long selection, size_t count);
// The scroll offset that shows [top, top + height) in a viewport with the least movement from
// `offset`; a row taller than the viewport is aligned to its top.
double offsetRevealing(double offset, double viewportHeight, double top, double height);

} // namespace ovrik
