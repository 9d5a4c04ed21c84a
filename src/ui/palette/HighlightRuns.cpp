/*
 * Turns matched grapheme indices into half-open UTF-16 ranges, joining each range to the previous
 * one when they touch.
 */
#include "ui/palette/HighlightRuns.h"

#include "core/text/Text.h"

namespace ovrik {

std::vector<std::pair<int, int>> highlightRanges(std::string_view text, const std::vector<int>& positions) {
    std::vector<std::pair<int, int>> out;
    if (positions.empty())
        return out;
    const auto bounds = text::graphemeBoundaries(text);
    // The boundaries include both ends, so n graphemes give n + 1.
    const int count = static_cast<int>(bounds.size()) - 1;
    // UTF-16 offset of every boundary, counted in one pass.
    std::vector<int> units(bounds.size(), 0);
    for (size_t i = 1; i < bounds.size(); ++i)
        units[i] = units[i - 1] +
                   static_cast<int>(text::utf16Offset(text.substr(bounds[i - 1]), bounds[i] - bounds[i - 1]));
    for (int p : positions) {
        if (p < 0 || p >= count)
            continue;
        int start = units[static_cast<size_t>(p)], end = units[static_cast<size_t>(p) + 1];
        // Only the last range is extended, so ascending positions 1, 2, 4 of one-unit graphemes
        // give (1, 3) and (4, 5); 2, 1 gives two ranges.
        if (!out.empty() && out.back().second == start)
            out.back().second = end;
        else
            out.emplace_back(start, end);
    }
    return out;
}

} // namespace ovrik
