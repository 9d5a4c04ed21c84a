#include "core/palette/PaletteRanker.h"

#include "core/text/Text.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace ovrik {

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Texts are ordered by the code points of their composed forms; UTF-8 byte order is that order.
std::string orderKey(std::string_view s) { return isAscii(s) ? std::string(s) : text::nfc(s); }

bool isTrimmed(char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

} // namespace

PaletteRanker::Row::Row(PaletteViewModel::Item it)
    : item(std::move(it)), title(item.windowTitle), app(item.appName), titleOrder(orderKey(item.windowTitle)),
      appOrder(orderKey(item.appName)) {}

void PaletteRanker::setRows(const std::vector<PaletteViewModel::Item>& items) {
    rows_.clear();
    rows_.reserve(items.size());
    for (const auto& item : items) rows_.emplace_back(item);
}

std::string PaletteRanker::trimmedQuery(std::string_view query) {
    auto cps = text::toUtf32(query);
    size_t b = 0, e = cps.size();
    while (b < e && isTrimmed(cps[b])) ++b;
    while (e > b && isTrimmed(cps[e - 1])) --e;
    if (b == 0 && e == cps.size()) return std::string(query);
    return text::fromUtf32(std::u32string_view(cps).substr(b, e - b));
}

std::optional<int> PaletteRanker::rank(const Row& row, const FuzzyText& query, PaletteMatchScope scope) {
    switch (scope) {
    case PaletteMatchScope::titleOnly:
        if (auto t = FuzzyMatcher::score(query, row.title)) return *t + 5;
        return std::nullopt;
    case PaletteMatchScope::appOnly:
        return FuzzyMatcher::score(query, row.app);
    case PaletteMatchScope::titleAndApp: {
        auto t = FuzzyMatcher::score(query, row.title);
        auto a = FuzzyMatcher::score(query, row.app);
        if (t) return a ? std::max(*t + 5, *a) : *t + 5;
        if (a) return *a - 5;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

const std::vector<int>& PaletteRanker::order(std::string_view rawQuery, const Options& options,
                                             const std::map<std::string, long long>& counts) {
    scratch_.clear();
    std::string query = trimmedQuery(rawQuery);
    const int n = static_cast<int>(rows_.size());
    // Every comparison ends on the position in the window list, so the sorts below are stable.
    auto byApp = [this](const Scored& x, const Scored& y) {
        int c = rows_[static_cast<size_t>(x.index)].appOrder.compare(rows_[static_cast<size_t>(y.index)].appOrder);
        return c;
    };
    auto byTitle = [this](const Scored& x, const Scored& y) {
        return rows_[static_cast<size_t>(x.index)].titleOrder.compare(rows_[static_cast<size_t>(y.index)].titleOrder);
    };
    if (!query.empty()) {
        FuzzyText prepared(query);
        for (int i = 0; i < n; ++i)
            if (auto s = rank(rows_[static_cast<size_t>(i)], prepared, options.matchScope))
                scratch_.push_back({*s, i});
        std::sort(scratch_.begin(), scratch_.end(), [&](const Scored& x, const Scored& y) {
            if (x.key != y.key) return x.key > y.key;
            if (int c = byApp(x, y)) return c < 0;
            return x.index < y.index;
        });
    } else {
        for (int i = 0; i < n; ++i) {
            long long key = 0;
            if (options.sortOrder == PaletteSortOrder::mostUsed) {
                const auto& bundleId = rows_[static_cast<size_t>(i)].item.bundleId;
                if (bundleId) {
                    auto it = counts.find(*bundleId);
                    if (it != counts.end()) key = it->second;
                }
            }
            scratch_.push_back({key, i});
        }
        std::sort(scratch_.begin(), scratch_.end(), [&](const Scored& x, const Scored& y) {
            int c = 0;
            switch (options.sortOrder) {
            case PaletteSortOrder::appGrouped:
                if (!(c = byApp(x, y))) c = byTitle(x, y);
                break;
            case PaletteSortOrder::alphabetical:
                if (!(c = byTitle(x, y))) c = byApp(x, y);
                break;
            case PaletteSortOrder::mostUsed:
                if (x.key != y.key) return x.key > y.key;
                if (!(c = byApp(x, y))) c = byTitle(x, y);
                break;
            }
            if (c) return c < 0;
            return x.index < y.index;
        });
    }
    if (options.maxResults > 0 && scratch_.size() > static_cast<size_t>(options.maxResults))
        scratch_.resize(static_cast<size_t>(options.maxResults));
    order_.clear();
    for (const auto& s : scratch_) order_.push_back(s.index);
    return order_;
}

std::vector<PaletteViewModel::Item> PaletteRanker::rank(std::string_view query, const Options& options,
                                                        const std::map<std::string, long long>& counts) {
    const auto& positions = order(query, options, counts);
    std::vector<PaletteViewModel::Item> out;
    out.reserve(positions.size());
    for (int i : positions) out.push_back(rows_[static_cast<size_t>(i)].item);
    return out;
}

} // namespace ovrik
