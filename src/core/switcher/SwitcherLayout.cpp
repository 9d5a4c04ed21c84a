/*
 * Derives every overlay size from one scale factor, and works out from the row count and the
 * allowed panel height whether the window list scrolls and how many whole rows it shows. The
 * helpers below format the window count, the titles and spoken labels, and pick scroll offsets.
 */
#include "core/switcher/SwitcherLayout.h"

#include <algorithm>
#include <cmath>

namespace ovrik {

SwitcherLayout SwitcherLayout::compute(double s, size_t n, double maxPanelHeight) {
    SwitcherLayout l;
    l.scale = s;
    l.cardWidth = 400 * s;
    l.cardRadius = 18 * s;
    l.contentPadding = 14 * s;
    l.sectionSpacing = 10 * s;
    l.hairline = 1;
    l.edgeInset = 4 * s;

    l.iconSize = 30 * s;
    l.headerSpacing = 10 * s;
    l.appNameFontSize = 16 * s;
    l.headerMinGap = 8 * s;

    l.rowRadius = 9 * s;
    l.rowHeight = 34 * s;
    l.rowSpacing = 2 * s;
    l.rowMinContentHeight = 22 * s;
    l.rowPaddingH = 10 * s;
    l.rowPaddingV = 6 * s;
    l.rowItemSpacing = 8 * s;
    l.titleFontSize = 13.5 * s;
    l.returnGlyphSize = 10 * s;

    l.markerFrame = 10 * s;
    l.markerDot = 7 * s;
    l.markerRingWidth = 1.5 * s;
    l.markerRingOutset = s;
    l.markerShadowRadius = 2 * s;

    l.emptyFontSize = 13 * s;
    l.emptyPadding = 10 * s;
    l.emptySpacing = 8 * s;

    l.hintSpacing = 10 * s;
    l.hintInnerSpacing = 4 * s;
    l.capSpacing = 2 * s;
    l.hintLabelFontSize = 10.5 * s;
    l.capFontSize = 10 * s;
    l.capMinWidth = 15 * s;
    l.capPaddingH = 4 * s;
    l.capPaddingV = 1.5 * s;
    l.capRadius = 5 * s;

    l.itemCount = n;
    const double count = static_cast<double>(n);
    // Each row counts as one fixed height. For example, at scale 1 five rows take 5*34 + 4*2 = 178
    // points.
    l.estimatedRowsHeight = count * l.rowHeight + std::max(count - 1, 0.0) * l.rowSpacing;
    // The cap leaves 120*s of the panel for everything else but never falls below three rows. For
    // example, maxPanelHeight 200 at scale 1 gives max(106, 80) = 106.
    l.rowsAreaCap = std::max(3 * l.rowHeight + 2 * l.rowSpacing, maxPanelHeight - 120 * s);
    l.needsScroll = l.estimatedRowsHeight > l.rowsAreaCap;
    const double pitch = l.rowHeight + l.rowSpacing;
    // The small epsilon keeps a cap that is an exact multiple of the pitch from losing a row to
    // rounding at fractional scales.
    const double fit = std::floor((l.rowsAreaCap + l.rowSpacing) / pitch + 1e-9);
    // At least three rows show even when fewer fit. With cap 106 at scale 1, (106 + 2) / 36 gives
    // 3 rows, and the area is 3*36 - 2 = 106.
    l.scrollRowCount = static_cast<size_t>(std::max(3.0, fit));
    l.scrollAreaHeight = static_cast<double>(l.scrollRowCount) * pitch - l.rowSpacing;
    l.windowCountText = ovrik::windowCountText(n);
    return l;
}

std::string windowCountText(size_t count) {
    return std::to_string(count) + (count == 1 ? " window" : " windows");
}

std::string displayTitle(const std::string& title) {
    return title.empty() ? "Untitled" : title;
}

std::string rowAccessibilityLabel(const std::string& title, bool isCurrent) {
    auto label = displayTitle(title);
    if (isCurrent)
        label += ", current window";
    return label;
}

std::optional<size_t> selectedRow(long long selection, size_t count) {
    // The negative test comes first, so the unsigned cast never turns a negative selection into a
    // large index that looks valid.
    if (selection < 0 || static_cast<unsigned long long>(selection) >= count)
        return std::nullopt;
    return static_cast<size_t>(selection);
}

double offsetRevealing(double offset, double viewportHeight, double top, double height) {
    // A row above the viewport, or one taller than it, is aligned to its top, and a row below is
    // aligned to the bottom. For example, offset 0, viewport 100 and a row at 90 with height 36
    // give 26.
    if (top < offset || height >= viewportHeight)
        return top;
    if (top + height > offset + viewportHeight)
        return top + height - viewportHeight;
    return offset;
}

} // namespace ovrik
