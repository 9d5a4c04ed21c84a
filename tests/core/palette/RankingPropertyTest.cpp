// The matcher and the ranking against a plain reference written straight from their rules: every
// character split, lowered and compared as text on every call, every row scored and sorted by
// comparing texts. Random titles, application names and typed queries, ASCII and not, from fixed
// seeds; queries are typed one code point at a time, erased and typed on, as the palette sees them.
#include "core/palette/FuzzyMatcher.h"
#include "core/palette/PaletteRanker.h"
#include "core/text/Text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace ovrik;

namespace {

struct RefChar {
    std::string raw, lowered;
    bool upper = false, lower = false;
};

std::vector<RefChar> refChars(std::string_view s) {
    std::vector<RefChar> out;
    for (auto& g : text::graphemes(s)) {
        RefChar c;
        c.raw = g;
        std::string self = text::nfc(g);
        c.lowered = text::nfc(text::lowercased(self));
        std::string raised = text::nfc(text::uppercased(self));
        c.upper = c.lowered != self && raised == self;
        c.lower = raised != self && c.lowered == self;
        out.push_back(std::move(c));
    }
    return out;
}

bool refSeparator(const std::string& g) {
    return g.size() == 1 && std::string_view(" -_/.").find(g[0]) != std::string_view::npos;
}

// The greedy walk: the score and the matched positions, or absent.
std::optional<std::pair<int, std::vector<int>>> refWalk(std::string_view query, std::string_view candidate) {
    if (query.empty())
        return std::pair<int, std::vector<int>>{0, {}};
    auto q = refChars(query), c = refChars(candidate);
    int total = 0, last = -1;
    size_t k = 0;
    std::vector<int> positions;
    for (int i = 0; i < static_cast<int>(c.size()) && k < q.size(); ++i) {
        const auto& ci = c[static_cast<size_t>(i)];
        if (ci.lowered != q[k].lowered)
            continue;
        int worth = (i - 1 == last) ? 25 : 10;
        if (i == 0 || refSeparator(c[static_cast<size_t>(i - 1)].raw))
            worth += 20;
        else if (ci.upper && c[static_cast<size_t>(i - 1)].lower)
            worth += 15;
        if (last >= 0)
            worth -= std::min(i - 1 - last, 10);
        total += worth;
        last = i;
        positions.push_back(i);
        ++k;
    }
    if (k < q.size())
        return std::nullopt;
    return std::pair<int, std::vector<int>>{total - static_cast<int>(c.size()) / 20, positions};
}

std::optional<int> refScore(std::string_view query, std::string_view candidate) {
    auto w = refWalk(query, candidate);
    return w ? std::optional<int>(w->first) : std::nullopt;
}

std::optional<int> refRank(const PaletteItem& row, const std::string& query, PaletteMatchScope scope) {
    auto t = refScore(query, row.windowTitle), a = refScore(query, row.appName);
    switch (scope) {
    case PaletteMatchScope::titleOnly:
        return t ? std::optional<int>(*t + 5) : std::nullopt;
    case PaletteMatchScope::appOnly:
        return a;
    case PaletteMatchScope::titleAndApp:
        if (t)
            return a ? std::max(*t + 5, *a) : *t + 5;
        return a ? std::optional<int>(*a - 5) : std::nullopt;
    }
    return std::nullopt;
}

std::vector<uint32_t> refRanking(const std::vector<PaletteItem>& rows, std::string_view rawQuery,
                                 const PaletteRanker::Options& o,
                                 const std::map<std::string, long long>& counts) {
    const std::string query = PaletteRanker::trimmedQuery(rawQuery);
    struct Row {
        const PaletteItem* item;
        int score;
        long long count;
        std::string app, title;
    };
    std::vector<Row> kept;
    for (const auto& r : rows) {
        Row row{&r, 0, 0, text::nfc(r.appName), text::nfc(r.windowTitle)};
        if (r.bundleId)
            if (auto it = counts.find(*r.bundleId); it != counts.end())
                row.count = it->second;
        if (!query.empty()) {
            auto s = refRank(r, query, o.matchScope);
            if (!s)
                continue;
            row.score = *s;
        }
        kept.push_back(std::move(row));
    }
    auto before = [&](const Row& a, const Row& b) {
        if (!query.empty())
            return a.score != b.score ? a.score > b.score : a.app < b.app;
        switch (o.sortOrder) {
        case PaletteSortOrder::appGrouped:
            return a.app != b.app ? a.app < b.app : a.title < b.title;
        case PaletteSortOrder::alphabetical:
            return a.title != b.title ? a.title < b.title : a.app < b.app;
        case PaletteSortOrder::mostUsed:
            if (a.count != b.count)
                return a.count > b.count;
            return a.app != b.app ? a.app < b.app : a.title < b.title;
        }
        return false;
    };
    std::stable_sort(kept.begin(), kept.end(), before);
    if (o.maxResults > 0 && kept.size() > static_cast<size_t>(o.maxResults))
        kept.resize(static_cast<size_t>(o.maxResults));
    std::vector<uint32_t> ids;
    for (const auto& r : kept)
        ids.push_back(r.item->id);
    return ids;
}

// Characters titles are made of: ASCII of every kind, accents precomposed and not, capitals
// whose lower case is not one code point or is ASCII, final sigma, other scripts, emoji and
// sequences the segmenter joins.
const std::vector<std::string> kPieces = {
    "a",
    "b",
    "c",
    "e",
    "k",
    "o",
    "r",
    "s",
    "A",
    "B",
    "E",
    "K",
    "O",
    "S",
    "x",
    "1",
    " ",
    "-",
    "_",
    "/",
    ".",
    ":",
    "\xC3\xA9",  // é
    "e\xCC\x81", // e + combining acute
    "\xC3\x89",  // É
    "\xC3\x9F",  // ß
    "\xCE\xA3",
    "\xCF\x83",
    "\xCF\x82", // Σ σ ς
    "\xD0\x9F",
    "\xD1\x80",     // П р
    "\xE6\x97\xA5", // 日
    "\xE2\x80\x94", // em dash
    "\xE2\x84\xAA", // Kelvin sign: lowers to 'k'
    "\xE1\xBF\xAF",
    "\xCD\xBE", // compose to '`' and ';'
    "`",
    ";",
    "\xC4\xB0",                                     // İ: lowers to two code points
    "\xF0\x9F\x9A\x80",                             // rocket
    "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", // ZWJ sequence
    "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",             // flag
    "\r\n",
    "\t",
    "\xCC\x81", // a combining mark on its own
};

std::string randomText(std::mt19937& rng, int maxPieces, bool asciiOnly) {
    std::uniform_int_distribution<int> length(0, maxPieces);
    std::uniform_int_distribution<size_t> piece(0, asciiOnly ? 21 : kPieces.size() - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n)
        s += kPieces[piece(rng)];
    return s;
}

// A query that often matches: characters picked in order from a row's text, some with their
// case flipped, sometimes with blanks around it, or now and then random characters.
std::string randomQuery(std::mt19937& rng, const std::vector<PaletteItem>& rows, bool asciiOnly) {
    std::uniform_int_distribution<int> coin(0, 9);
    if (rows.empty() || coin(rng) == 0)
        return randomText(rng, 4, asciiOnly);
    const auto& row = rows[std::uniform_int_distribution<size_t>(0, rows.size() - 1)(rng)];
    auto chars = text::graphemes(coin(rng) < 7 ? row.windowTitle : row.appName);
    std::string q;
    for (const auto& g : chars)
        if (coin(rng) < 4)
            q += coin(rng) == 0 ? text::uppercased(g) : g;
    if (coin(rng) == 0)
        q = " " + q + "\t";
    return q;
}

std::vector<uint32_t> ids(const PaletteItems& items) {
    std::vector<uint32_t> out;
    for (const auto& i : items)
        out.push_back(i.id);
    return out;
}

} // namespace

TEST(RankingProperty, PreparedMatcherAgreesWithTheReference) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        const bool ascii = seed % 3 == 0;
        std::string candidate = randomText(rng, 30, ascii);
        std::vector<PaletteItem> rows(1);
        rows[0].windowTitle = candidate;
        for (int n = 0; n < 8; ++n) {
            std::string query = n == 0 ? randomText(rng, 3, ascii) : randomQuery(rng, rows, ascii);
            auto ref = refWalk(query, candidate);
            SCOPED_TRACE("seed " + std::to_string(seed) + ": '" + query + "' in '" + candidate + "'");
            EXPECT_EQ(FuzzyMatcher::score(query, candidate), refScore(query, candidate));
            if (ref) { // the quick test on unprepared text never turns a match away
                EXPECT_TRUE(FuzzyMatcher::mayMatch(FuzzyText(query), candidate));
            }
            EXPECT_EQ(FuzzyMatcher::matchedIndices(query, candidate),
                      ref ? std::optional<std::vector<int>>(ref->second) : std::nullopt);
        }
    }
}

TEST(RankingProperty, RankingWhileTypingAgreesWithTheReference) {
    const std::vector<std::string> apps = {"Mail",        "mail",         "Editor",        "",
                                           "Caf\xC3\xA9", "cafe\xCC\x81", "\xC3\x89toile", "Zed"};
    for (unsigned seed = 1; seed <= 120; ++seed) {
        std::mt19937 rng(seed);
        const bool ascii = seed % 4 == 0;
        std::uniform_int_distribution<int> rowCount(0, 40), coin(0, 9);
        std::vector<PaletteItem> rows;
        for (int i = rowCount(rng); i > 0; --i) {
            PaletteItem row;
            row.id = static_cast<uint32_t>(rows.size() + 1);
            row.windowTitle = randomText(rng, 24, ascii);
            size_t app = std::uniform_int_distribution<size_t>(0, apps.size() - 1)(rng);
            row.appName = apps[app];
            if (app % 3 != 0)
                row.bundleId = "org.app" + std::to_string(app);
            rows.push_back(std::move(row));
        }
        std::map<std::string, long long> counts;
        for (size_t app = 0; app < apps.size(); ++app)
            if (coin(rng) < 5)
                counts["org.app" + std::to_string(app)] = coin(rng) % 3;
        PaletteRanker::Options o;
        o.matchScope = static_cast<PaletteMatchScope>(seed % 3);
        o.sortOrder = static_cast<PaletteSortOrder>((seed / 3) % 3);
        o.maxResults = coin(rng) < 3 ? coin(rng) + 1 : 0;

        PaletteRanker ranker;
        ranker.setWindows(rows);
        std::u32string typed; // code points: a combining mark typed after its letter changes that character
        for (int round = 0; round < 4; ++round) {
            // Typed a code point at a time, then a few erased before the next round types on.
            const std::u32string more = text::toUtf32(randomQuery(rng, rows, ascii));
            for (size_t n = 0; n <= more.size(); ++n) {
                if (n > 0)
                    typed += more[n - 1];
                const std::string query = text::fromUtf32(typed);
                SCOPED_TRACE("seed " + std::to_string(seed) + ": '" + query + "'");
                EXPECT_EQ(ids(ranker.rank(query, o, counts)), refRanking(rows, query, o, counts));
            }
            for (int erase = coin(rng) % 4; erase > 0 && !typed.empty(); --erase) {
                typed.pop_back();
                const std::string query = text::fromUtf32(typed);
                EXPECT_EQ(ids(ranker.rank(query, o, counts)), refRanking(rows, query, o, counts)) << query;
            }
            if (coin(rng) < 2) // the scope changes between keystrokes
                o.matchScope = static_cast<PaletteMatchScope>((static_cast<int>(o.matchScope) + 1) % 3);
        }
    }
}
