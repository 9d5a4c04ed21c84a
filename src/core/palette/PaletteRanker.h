#pragma once

#include "core/config/ConfigEnums.h"
#include "core/palette/FuzzyMatcher.h"
#include "core/palette/PaletteItem.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// Turns the windows of an opening into the palette's rows: scored and ordered for a query,
// sorted by the configured order without one, then cut to the result limit. Each window's texts
// are prepared once when the window list arrives; a keystroke then costs one walk per window
// that can still match (only the last query's matches when the new query extends it), one per
// distinct application name, and a sort of one 64-bit key per match, reusing its buffers.
class PaletteRanker {
public:
    struct Options {
        PaletteMatchScope matchScope = PaletteMatchScope::titleAndApp;
        PaletteSortOrder sortOrder = PaletteSortOrder::appGrouped;
        int64_t maxResults = 0; // 0 or less: no limit
    };

    // Replaces the window list (in scan order).
    void setWindows(std::vector<PaletteItem> windows);
    const std::vector<PaletteItem>& windows() const { return *pool_; }

    // A window's score under a scope for an already trimmed query, or absent when it does not match.
    static std::optional<int> rank(const PaletteItem& item, std::string_view query, PaletteMatchScope scope);
    // The query without space separators and tabs at either end (line breaks stay).
    static std::string trimmedQuery(std::string_view query);

    // Positions into windows(), best first. `counts` is read only for the most-used order.
    const std::vector<int>& order(std::string_view query, const Options& options,
                                  const std::map<std::string, long long>& counts);
    // The listed rows, in that order, sharing the window list.
    PaletteItems rank(std::string_view query, const Options& options,
                      const std::map<std::string, long long>& counts);

private:
    // Positions into windows() of every row in an order computed once per window list.
    const std::vector<int>& emptyQueryOrder(PaletteSortOrder order);
    // Scores the rows in `candidates` (increasing positions) and keeps those that match, with
    // their sort keys, in matched_ and keys_.
    void scoreRows(const FuzzyText& query, PaletteMatchScope scope, const std::vector<int>& candidates,
                   bool all);

    std::shared_ptr<const std::vector<PaletteItem>> pool_ =
        std::make_shared<const std::vector<PaletteItem>>();
    FuzzyTexts titles_;
    // Each window's place among all application names and among all titles (canonically equal
    // texts share one), so that sorting compares integers, and each distinct name is scored once.
    std::vector<int> appRank_, titleRank_;
    FuzzyTexts appNames_; // by rank
    std::vector<std::optional<int>> appScores_;
    // Each window's place when ordered by application name, then position: the last part of a
    // query's sort key, so that one 64-bit key orders a row; and the window at each place.
    std::vector<uint32_t> byNamePlace_;
    std::vector<int> byNameWindow_;
    // The configured orders for the empty query, worked out on first use.
    std::vector<int> grouped_, alphabetical_;
    std::vector<std::pair<long long, int>> mostUsed_;

    // The last query's matches before the limit, for narrowing when the next query extends it.
    std::optional<FuzzyText> lastQuery_;
    PaletteMatchScope lastScope_ = PaletteMatchScope::titleAndApp;
    std::vector<int> matched_, nextMatched_;
    std::vector<uint64_t> keys_, sortScratch_;
    std::vector<int> order_;
};

} // namespace ovrik
