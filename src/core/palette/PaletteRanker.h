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
// are prepared once when the window list arrives; a keystroke then costs one integer walk per
// window (and one per distinct application name) and reuses its buffers.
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
    // Sort keys, compared in order; the last is the position in the window list, which makes
    // every sort stable.
    struct Scored {
        long long first;
        int second, third, index;
        bool operator<(const Scored& o) const {
            if (first != o.first)
                return first < o.first;
            if (second != o.second)
                return second < o.second;
            if (third != o.third)
                return third < o.third;
            return index < o.index;
        }
    };
    std::shared_ptr<const std::vector<PaletteItem>> pool_ =
        std::make_shared<const std::vector<PaletteItem>>();
    std::vector<FuzzyText> titles_;
    // Each window's place among all application names and among all titles (canonically equal
    // texts share one), so that sorting compares integers, and each distinct name is scored once.
    std::vector<int> appRank_, titleRank_;
    std::vector<FuzzyText> appNames_; // by rank
    std::vector<std::optional<int>> appScores_;
    std::vector<Scored> scratch_;
    std::vector<int> order_;
};

} // namespace ovrik
