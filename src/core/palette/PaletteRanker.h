#pragma once

#include "core/palette/FuzzyMatcher.h"
#include "core/palette/NeighbourTypes.h"
#include "core/palette/PaletteViewModel.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// Turns the windows of an opening into the palette's rows: scored and ordered for a query,
// sorted by the configured order without one, then cut to the result limit. Each window's texts
// are prepared once when the window list arrives; a keystroke then costs one or two integer
// walks per window and reuses its buffers.
class PaletteRanker {
public:
    struct Options {
        PaletteMatchScope matchScope = PaletteMatchScope::titleAndApp;
        PaletteSortOrder sortOrder = PaletteSortOrder::appGrouped;
        int maxResults = 0; // 0 or less: no limit
    };

    // A window with its texts ready for matching and for ordering.
    struct Row {
        explicit Row(PaletteViewModel::Item item);
        PaletteViewModel::Item item;
        FuzzyText title, app;
        std::string titleOrder, appOrder; // composed (NFC) forms, compared by code point
    };

    // Replaces the window list (in scan order).
    void setRows(const std::vector<PaletteViewModel::Item>& items);
    const std::vector<Row>& rows() const { return rows_; }

    // The row's score under a scope for an already trimmed query, or absent when it does not match.
    static std::optional<int> rank(const Row& row, const FuzzyText& query, PaletteMatchScope scope);
    // The query without space separators and tabs at either end (line breaks stay).
    static std::string trimmedQuery(std::string_view query);

    // Positions into rows(), best first. `counts` is read only for the most-used order.
    const std::vector<int>& order(std::string_view query, const Options& options,
                                  const std::map<std::string, long long>& counts);
    // The rows themselves, in that order.
    std::vector<PaletteViewModel::Item> rank(std::string_view query, const Options& options,
                                             const std::map<std::string, long long>& counts);

private:
    struct Scored {
        long long key; // score for a query, switch count for the most-used order
        int index;
    };
    std::vector<Row> rows_;
    std::vector<Scored> scratch_;
    std::vector<int> order_;
};

} // namespace ovrik
