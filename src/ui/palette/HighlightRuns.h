#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace ovrik {

// Turns matched character positions (grapheme clusters, from 0) into UTF-16 ranges of the same
// text, [start, end), merging neighbours: the toolkit indexes its strings in UTF-16 units.
std::vector<std::pair<int, int>> highlightRanges(std::string_view text, const std::vector<int>& positions);

} // namespace ovrik
