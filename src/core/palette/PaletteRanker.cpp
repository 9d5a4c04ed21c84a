/*
 * Ranks the window rows against a typed query and returns positions into a shared window list.
 * setWindows prepares every title once, gives each distinct application name and title a rank in
 * composed order, prepares one name per name rank, and gives each window a place within its name
 * group; it must run before order or rank, which read the pool it sets. With an empty query, order
 * returns a cached grouped or alphabetical order, or one by use counts. Otherwise it scores each
 * distinct name once and then scores the titles of every row, or only of the rows the previous
 * query matched, and sorts the packed score keys.
 */
#include "core/palette/PaletteRanker.h"

#include "core/text/Text.h"

#include <algorithm>
#include <deque>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

namespace ovrik {

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Texts are ordered by the code points of their composed forms; UTF-8 byte order is that order.
// The text itself when it is composed already (nearly always), else its composed copy, kept in
// `composed`.
std::string_view orderKey(std::string_view s, std::deque<std::string>& composed) {
    // ASCII is composed already, and its byte order is its code point order, so no normalisation
    // check is needed.
    if (isAscii(s))
        return s;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // Only valid, already composed text is returned as it stands; anything else, including a
    // failed check, takes text::nfc's copy.
    if (U_SUCCESS(status) && text::isValidUtf8(s) &&
        nfc->isNormalizedUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), status) &&
        U_SUCCESS(status))
        return s;
    // A deque keeps its earlier strings in place as it grows at the back, so views handed out for
    // earlier texts stay valid.
    return composed.emplace_back(text::nfc(s));
}

bool isTrimmed(char32_t c) {
    // Tab and the Unicode space separators (category Zs) are trimmed; line breaks are not, as they
    // are not in Zs.
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Each text's place in the sorted list of distinct texts.
std::vector<int> ranks(const std::vector<std::string_view>& keys) {
    // Sorts positions by key, then walks them, raising the rank by one at each new key and giving
    // equal keys one rank: keys "b", "a", "b" get ranks 1, 0, 1.
    std::vector<int> byText(keys.size());
    for (size_t i = 0; i < byText.size(); ++i)
        byText[i] = static_cast<int>(i);
    auto key = [&](int i) { return keys[static_cast<size_t>(i)]; };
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
inline std::optional<int> combine(PaletteMatchScope scope, std::optional<int> t, std::optional<int> a) {
    // Example for titleAndApp: title 40 and name 42 give max(45, 42) = 45; a name-only 30 gives
    // 25; appOnly returns the name's score unchanged.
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
    // A new pool each time, so lists already published keep the old windows alive.
    pool_ = std::make_shared<const std::vector<PaletteItem>>(std::move(windows));
    const auto& items = *pool_;
    const size_t n = items.size();
    titles_.clear();
    size_t characters = 0;
    // A title's byte count bounds its character count, since every character takes at least one
    // byte.
    for (const auto& item : items)
        characters += item.windowTitle.size();
    titles_.reserve(n, characters);
    std::vector<std::string_view> appKeys, titleKeys;
    std::deque<std::string> composed;
    appKeys.reserve(n);
    titleKeys.reserve(n);
    for (const auto& item : items) {
        titles_.add(item.windowTitle);
        appKeys.push_back(orderKey(item.appName, composed));
        titleKeys.push_back(orderKey(item.windowTitle, composed));
    }
    appRank_ = ranks(appKeys);
    titleRank_ = ranks(titleKeys);

    // One prepared name per rank, and the windows grouped by name rank in list order.
    const size_t names =
        n == 0 ? 0 : static_cast<size_t>(*std::max_element(appRank_.begin(), appRank_.end())) + 1;
    // Name ranks run densely from 0, so the highest plus one counts the distinct names and every
    // rank has a first window.
    std::vector<int> firstWithName(names, -1);
    // Counting sort: perName[r + 1] first counts windows of rank r, and the prefix sum below turns
    // it into where rank r's group starts. Ranks 1, 0, 1 give counts [0, 1, 2], then starts [0, 1,
    // 3].
    std::vector<size_t> perName(names + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const auto r = static_cast<size_t>(appRank_[i]);
        if (firstWithName[r] < 0)
            firstWithName[r] = static_cast<int>(i);
        ++perName[r + 1];
    }
    appNames_.clear();
    for (size_t r = 0; r < names; ++r)
        appNames_.add(items[static_cast<size_t>(firstWithName[r])].appName);
    for (size_t r = 0; r < names; ++r)
        perName[r + 1] += perName[r];
    byNameWindow_.assign(n, 0);
    byNamePlace_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // The increment hands a group's windows consecutive places in list order; with ranks 1, 0,
        // 1 the places are 1, 0, 2.
        const size_t place = perName[static_cast<size_t>(appRank_[i])]++;
        byNameWindow_[place] = static_cast<int>(i);
        byNamePlace_[i] = static_cast<uint32_t>(place);
    }
    // The cached orders and the narrowing state describe the old list, so the next query scores
    // every row.
    grouped_.clear();
    alphabetical_.clear();
    lastQuery_.reset();
    matched_.clear();
}

std::string PaletteRanker::trimmedQuery(std::string_view query) {
    // When nothing is trimmed the query's original bytes are kept as they are.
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
    // Scores unprepared texts each time, combined exactly as order combines them.
    std::optional<int> t, a;
    if (scope != PaletteMatchScope::appOnly)
        t = FuzzyMatcher::score(query, item.windowTitle);
    if (scope != PaletteMatchScope::titleOnly)
        a = FuzzyMatcher::score(query, item.appName);
    return combine(scope, t, a);
}

const std::vector<int>& PaletteRanker::emptyQueryOrder(PaletteSortOrder sortOrder) {
    auto& order = sortOrder == PaletteSortOrder::alphabetical ? alphabetical_ : grouped_;
    const size_t n = pool_->size();
    // A cached order is reused while its size matches the list; setWindows clears both caches.
    if (order.size() == n)
        return order;
    order.resize(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<int>(i);
    auto app = [this](int i) { return appRank_[static_cast<size_t>(i)]; };
    auto title = [this](int i) { return titleRank_[static_cast<size_t>(i)]; };
    // Equal texts share a rank, so ties fall through to list position and the order is strict;
    // grouped order swaps the first two keys.
    if (sortOrder == PaletteSortOrder::alphabetical)
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return title(a) != title(b) ? title(a) < title(b) : app(a) != app(b) ? app(a) < app(b) : a < b;
        });
    else
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return app(a) != app(b) ? app(a) < app(b) : title(a) != title(b) ? title(a) < title(b) : a < b;
        });
    return order;
}

namespace {

// Higher scores first: the score's complement fills the upper half of a row's key.
uint64_t scoreKey(int score, uint32_t place) {
    // Score 40 puts 0x7FFFFFFF - 40 in the upper half, so higher scores give smaller keys; the
    // lower half's name-group place breaks ties, and places are distinct, so keys are too.
    return (static_cast<uint64_t>(static_cast<uint32_t>(int64_t{0x7FFFFFFF} - score)) << 32) | place;
}

// Sorts distinct keys, byte by byte from the lowest, passing over bytes that all keys share:
// scores span a few hundred values and places a few bytes, so a keystroke's sort is a few
// linear passes.
void sortKeys(std::vector<uint64_t>& keys, std::vector<uint64_t>& scratch) {
    const size_t n = keys.size();
    // Below 256 keys a comparison sort costs less than the passes.
    if (n < 256) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    uint64_t any = 0, every = ~uint64_t{0};
    for (uint64_t k : keys) {
        any |= k;
        every &= k;
    }
    // Bits that differ between some keys; a byte in which every key agrees is skipped, since a
    // stable pass over it changes nothing.
    const uint64_t varying = any ^ every;
    scratch.resize(n);
    for (int shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0)
            continue;
        // at[b + 1] counts keys with byte b; after the prefix sum at[b] is the first slot for byte
        // b, and filling in key order keeps each pass stable, so earlier bytes' order survives.
        size_t at[257] = {};
        for (uint64_t k : keys)
            ++at[((k >> shift) & 0xFF) + 1];
        for (size_t b = 1; b < 257; ++b)
            at[b] += at[b - 1];
        for (uint64_t k : keys)
            scratch[at[(k >> shift) & 0xFF]++] = k;
        keys.swap(scratch);
    }
}

} // namespace

void PaletteRanker::scoreRows(const FuzzyText& query, PaletteMatchScope scope,
                              const std::vector<int>& candidates, bool all) {
    nextMatched_.clear();
    keys_.clear();
    const bool titles = scope != PaletteMatchScope::appOnly;
    // When all, every window is visited in list order, so the rows it matches stay in list order
    // for later narrowing.
    const size_t count = all ? pool_->size() : candidates.size();
    for (size_t c = 0; c < count; ++c) {
        const size_t i = all ? c : static_cast<size_t>(candidates[c]);
        std::optional<int> t;
        if (titles)
            t = FuzzyMatcher::score(query, titles_[i]);
        // Names are scored once per distinct name in order, then looked up by each window's name
        // rank.
        if (auto s = combine(scope, t, appScores_[static_cast<size_t>(appRank_[i])])) {
            nextMatched_.push_back(static_cast<int>(i));
            keys_.push_back(scoreKey(*s, byNamePlace_[i]));
        }
    }
}

const std::vector<int>& PaletteRanker::order(std::string_view rawQuery, const Options& options,
                                             const std::map<std::string, long long>& counts) {
    order_.clear();
    std::string query = trimmedQuery(rawQuery);
    const auto& items = *pool_;
    // A maxResults of zero or less lists every row.
    const size_t limit = options.maxResults > 0 ? static_cast<size_t>(options.maxResults) : SIZE_MAX;
    if (query.empty()) {
        // Forgetting the query makes the next non-empty one score every row.
        lastQuery_.reset();
        if (options.sortOrder == PaletteSortOrder::mostUsed) {
            // By count, higher first; equal counts keep the grouped order.
            const auto& grouped = emptyQueryOrder(PaletteSortOrder::appGrouped);
            mostUsed_.clear();
            for (int i : grouped) {
                long long count = 0;
                if (const auto& bundleId = items[static_cast<size_t>(i)].bundleId)
                    if (auto it = counts.find(*bundleId); it != counts.end())
                        count = it->second;
                mostUsed_.emplace_back(count, i);
            }
            std::stable_sort(mostUsed_.begin(), mostUsed_.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (size_t k = 0; k < mostUsed_.size() && k < limit; ++k)
                order_.push_back(mostUsed_[k].second);
        } else {
            const auto& order = emptyQueryOrder(options.sortOrder);
            order_.assign(order.begin(),
                          order.begin() + static_cast<std::ptrdiff_t>(std::min(limit, order.size())));
        }
        return order_;
    }

    // Higher scores first, then application names, then list order.
    FuzzyText prepared(query);
    const auto scope = options.matchScope;
    // For titleOnly every name score stays absent.
    appScores_.assign(appNames_.size(), std::nullopt);
    if (scope != PaletteMatchScope::titleOnly)
        for (size_t r = 0; r < appNames_.size(); ++r)
            appScores_[r] = FuzzyMatcher::score(prepared, appNames_[r]);
    // A query that extends the last one character for character matches only rows that the last
    // one matched: a match of the longer query contains a match of its beginning.
    const bool narrow = lastQuery_ && lastScope_ == scope && prepared.extends(*lastQuery_);
    scoreRows(prepared, scope, matched_, !narrow);
    // The swap leaves this query's matches in matched_ for the next keystroke and reuses the old
    // vector's memory.
    matched_.swap(nextMatched_);
    lastQuery_ = std::move(prepared);
    lastScope_ = scope;

    // After sorting, each key's lower half is a name-group place, which byNameWindow_ maps back to
    // a window.
    sortKeys(keys_, sortScratch_);
    const size_t listed = std::min(limit, keys_.size());
    order_.resize(listed);
    for (size_t k = 0; k < listed; ++k)
        order_[k] = byNameWindow_[static_cast<size_t>(keys_[k] & 0xFFFFFFFFu)];
    return order_;
}

PaletteItems PaletteRanker::rank(std::string_view query, const Options& options,
                                 const std::map<std::string, long long>& counts) {
    // order_ is reused by the next call, so the list takes its own copy of the positions with the
    // shared pool.
    return PaletteItems(pool_, order(query, options, counts));
}

} // namespace ovrik
