#include "core/palette/PaletteRanker.h"

#include "core/text/Text.h"

#include <algorithm>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

namespace ovrik {

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Texts are ordered by the code points of their composed forms; UTF-8 byte order is that order.
std::string orderKey(std::string_view s) {
    if (isAscii(s))
        return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && text::isValidUtf8(s) &&
        nfc->isNormalizedUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), status) &&
        U_SUCCESS(status))
        return std::string(s);
    return text::nfc(s);
}

bool isTrimmed(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Each text's place in the sorted list of distinct texts.
std::vector<int> ranks(const std::vector<std::string>& keys) {
    std::vector<int> byText(keys.size());
    for (size_t i = 0; i < byText.size(); ++i)
        byText[i] = static_cast<int>(i);
    auto key = [&](int i) -> const std::string& { return keys[static_cast<size_t>(i)]; };
    std::sort(byText.begin(), byText.end(), [&](int a, int b) { return key(a) < key(b); });
    std::vector<int> rank(keys.size());
    int next = 0;
    for (size_t k = 0; k < byText.size(); ++k) {
        if (k > 0 && key(byText[k - 1]) != key(byText[k]))
            ++next;
        rank[static_cast<size_t>(byText[k])] = next;
    }
    return rank;
}

// A title match is preferred to an equally good application-name match by 5 points either way.
std::optional<int> combine(PaletteMatchScope scope, std::optional<int> t, std::optional<int> a) {
    switch (scope) {
    case PaletteMatchScope::titleOnly:
        if (t)
            return *t + 5;
        return std::nullopt;
    case PaletteMatchScope::appOnly:
        return a;
    case PaletteMatchScope::titleAndApp:
        if (t)
            return a ? std::max(*t + 5, *a) : *t + 5;
        if (a)
            return *a - 5;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

void PaletteRanker::setWindows(std::vector<PaletteItem> windows) {
    pool_ = std::make_shared<const std::vector<PaletteItem>>(std::move(windows));
    const auto& items = *pool_;
    titles_.clear();
    titles_.reserve(items.size());
    std::vector<std::string> appKeys, titleKeys;
    appKeys.reserve(items.size());
    titleKeys.reserve(items.size());
    for (const auto& item : items) {
        titles_.emplace_back(item.windowTitle);
        appKeys.push_back(orderKey(item.appName));
        titleKeys.push_back(orderKey(item.windowTitle));
    }
    appRank_ = ranks(appKeys);
    titleRank_ = ranks(titleKeys);
    appNames_.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        size_t r = static_cast<size_t>(appRank_[i]);
        if (r >= appNames_.size())
            appNames_.resize(r + 1);
        if (appNames_[r].empty() && !items[i].appName.empty())
            appNames_[r] = FuzzyText(items[i].appName);
    }
}

std::string PaletteRanker::trimmedQuery(std::string_view query) {
    auto cps = text::toUtf32(query);
    size_t b = 0, e = cps.size();
    while (b < e && isTrimmed(cps[b]))
        ++b;
    while (e > b && isTrimmed(cps[e - 1]))
        --e;
    if (b == 0 && e == cps.size())
        return std::string(query);
    return text::fromUtf32(std::u32string_view(cps).substr(b, e - b));
}

std::optional<int> PaletteRanker::rank(const PaletteItem& item, std::string_view query,
                                       PaletteMatchScope scope) {
    std::optional<int> t, a;
    if (scope != PaletteMatchScope::appOnly)
        t = FuzzyMatcher::score(query, item.windowTitle);
    if (scope != PaletteMatchScope::titleOnly)
        a = FuzzyMatcher::score(query, item.appName);
    return combine(scope, t, a);
}

const std::vector<int>& PaletteRanker::order(std::string_view rawQuery, const Options& options,
                                             const std::map<std::string, long long>& counts) {
    scratch_.clear();
    std::string query = trimmedQuery(rawQuery);
    const auto& items = *pool_;
    const int n = static_cast<int>(items.size());
    auto app = [this](int i) { return appRank_[static_cast<size_t>(i)]; };
    auto title = [this](int i) { return titleRank_[static_cast<size_t>(i)]; };
    if (!query.empty()) {
        // Higher scores first, then application names.
        FuzzyText prepared(query);
        const auto scope = options.matchScope;
        appScores_.assign(appNames_.size(), std::nullopt);
        if (scope != PaletteMatchScope::titleOnly)
            for (size_t r = 0; r < appNames_.size(); ++r)
                appScores_[r] = FuzzyMatcher::score(prepared, appNames_[r]);
        for (int i = 0; i < n; ++i) {
            std::optional<int> t;
            if (scope != PaletteMatchScope::appOnly)
                t = FuzzyMatcher::score(prepared, titles_[static_cast<size_t>(i)]);
            if (auto s = combine(scope, t, appScores_[static_cast<size_t>(app(i))]))
                scratch_.push_back({-static_cast<long long>(*s), app(i), 0, i});
        }
    } else {
        for (int i = 0; i < n; ++i) {
            switch (options.sortOrder) {
            case PaletteSortOrder::appGrouped:
                scratch_.push_back({app(i), title(i), 0, i});
                break;
            case PaletteSortOrder::alphabetical:
                scratch_.push_back({title(i), app(i), 0, i});
                break;
            case PaletteSortOrder::mostUsed: {
                long long count = 0;
                if (const auto& bundleId = items[static_cast<size_t>(i)].bundleId) {
                    auto it = counts.find(*bundleId);
                    if (it != counts.end())
                        count = it->second;
                }
                scratch_.push_back({-count, app(i), title(i), i});
                break;
            }
            }
        }
    }
    std::sort(scratch_.begin(), scratch_.end());
    if (options.maxResults > 0 && scratch_.size() > static_cast<size_t>(options.maxResults))
        scratch_.resize(static_cast<size_t>(options.maxResults));
    order_.clear();
    for (const auto& s : scratch_)
        order_.push_back(s.index);
    return order_;
}

PaletteItems PaletteRanker::rank(std::string_view query, const Options& options,
                                 const std::map<std::string, long long>& counts) {
    return PaletteItems(pool_, order(query, options, counts));
}

} // namespace ovrik
