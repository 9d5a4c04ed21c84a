#include "core/palette/PaletteRanker.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace ovrik;

namespace {

using Item = PaletteItem;

Item item(uint32_t id, std::string title, std::string app,
          std::optional<std::string> bundleId = std::nullopt) {
    Item it;
    it.id = id;
    it.pid = static_cast<int32_t>(100 + id);
    it.windowTitle = std::move(title);
    it.appName = std::move(app);
    it.bundleId = std::move(bundleId);
    return it;
}

std::vector<uint32_t> ids(const PaletteItems& items) {
    std::vector<uint32_t> out;
    for (const auto& i : items)
        out.push_back(i.id);
    return out;
}

std::vector<uint32_t> ranked(const std::vector<Item>& snapshot, std::string_view query,
                             PaletteRanker::Options o, const std::map<std::string, long long>& counts = {}) {
    PaletteRanker r;
    r.setWindows(snapshot);
    return ids(r.rank(query, o, counts));
}

} // namespace

TEST(PaletteRanker, ScoresARowByScope) {
    struct Case {
        std::string title, app, query;
        PaletteMatchScope scope;
        std::optional<int> score;
    };
    using S = PaletteMatchScope;
    const std::string far = "a" + std::string(12, 'x') + "b"; // 'ab' scores 45 here
    const Case cases[] = {
        {"mail draft", "Mail", "mail", S::titleAndApp, 125}, // both match: title + 5 wins
        {"mail draft", "Mail", "mail", S::titleOnly, 125},
        {"mail draft", "Mail", "mail", S::appOnly, 120},
        {far, "ab", "ab", S::titleAndApp, 70}, // the better application score wins
        {far, "ab", "ab", S::titleOnly, 50},
        {"notes", "Mail", "ma", S::titleAndApp, 65}, // only the application matches: minus 5
        {"notes", "Mail", "ma", S::titleOnly, std::nullopt},
        {"notes", "Mail", "ma", S::appOnly, 70},
        {"notes", "Mail", "zz", S::titleAndApp, std::nullopt},
    };
    for (const auto& c : cases) {
        // Alone, and among other windows of the same application, whose name is scored once.
        EXPECT_EQ(PaletteRanker::rank(item(1, c.title, c.app), c.query, c.scope), c.score)
            << c.title << " / " << c.query;
        PaletteRanker r;
        r.setWindows({item(1, "zzz", c.app), item(2, c.title, c.app)});
        auto listed = ids(r.rank(c.query, {c.scope, PaletteSortOrder::appGrouped, 0}, {}));
        EXPECT_EQ(std::find(listed.begin(), listed.end(), 2u) != listed.end(), c.score.has_value());
    }
}

TEST(PaletteRanker, QueryOrdersByScoreThenApplicationThenScanOrder) {
    const std::vector<Item> snapshot = {
        item(1, "terminal", "Zed"),     // 'term' scores 145 + 5
        item(2, "xterm", "Alacritty"),  // 'term' mid-word: lower
        item(3, "Terminal", "Console"), // same score as 1, application name 'Console' < 'Zed'
        item(4, "notes", "Notes"),      // no match
        item(5, "terminal", "Console"), // same as 3 in both keys: scan order
    };
    EXPECT_EQ(ranked(snapshot, "term", {}), (std::vector<uint32_t>{3, 5, 1, 2}));
    // Blanks around the query are ignored, so the order is the same.
    EXPECT_EQ(ranked(snapshot, " \tterm\xC2\xA0", {}), (std::vector<uint32_t>{3, 5, 1, 2}));
    EXPECT_TRUE(ranked(snapshot, "qqq", {}).empty());
}

TEST(PaletteRanker, EmptyQueryUsesTheConfiguredOrder) {
    const std::vector<Item> snapshot = {
        item(1, "b", "calendar", "org.cal"), item(2, "a", "Zoom", "org.zoom"),
        item(3, "", "Zoom", "org.zoom"),     item(4, "a", "", std::nullopt),
        item(5, "B", "calendar", "org.cal"), item(6, "a", "Zoom", "org.zoom"),
    };
    const std::map<std::string, long long> counts = {{"org.cal", 3}, {"org.zoom", 0}};
    struct Case {
        PaletteSortOrder order;
        std::string query;
        std::vector<uint32_t> ids;
    };
    using O = PaletteSortOrder;
    const Case cases[] = {
        // No name first, capitals before small letters, ties keep the scan order.
        {O::appGrouped, "", {4, 3, 2, 6, 5, 1}},
        {O::alphabetical, "", {3, 5, 4, 2, 6, 1}},
        // Counted applications first; uncounted and unidentified ones by name, then title.
        {O::mostUsed, "", {5, 1, 4, 3, 2, 6}},
        {O::appGrouped, "  \t ", {4, 3, 2, 6, 5, 1}},
    };
    for (const auto& c : cases) {
        PaletteRanker::Options o;
        o.sortOrder = c.order;
        EXPECT_EQ(ranked(snapshot, c.query, o, counts), c.ids) << static_cast<int>(c.order);
    }
}

TEST(PaletteRanker, LimitKeepsTheBestRowsAfterSorting) {
    std::vector<Item> snapshot;
    // Twelve matches; later rows carry shorter, better-scoring titles.
    for (uint32_t i = 1; i <= 12; ++i)
        snapshot.push_back(item(i, "x" + std::string(12 - i, 'y') + "a", "App"));
    PaletteRanker::Options o;
    o.matchScope = PaletteMatchScope::titleOnly;
    o.maxResults = 5;
    EXPECT_EQ(ranked(snapshot, "xa", o), (std::vector<uint32_t>{12, 11, 10, 9, 8}));
    o.sortOrder = PaletteSortOrder::alphabetical;
    EXPECT_EQ(ranked(snapshot, "", o), (std::vector<uint32_t>{12, 11, 10, 9, 8}));
    o.maxResults = 0;
    EXPECT_EQ(ranked(snapshot, "xa", o).size(), 12u);
    o.maxResults = -3;
    EXPECT_EQ(ranked(snapshot, "xa", o).size(), 12u);
}

TEST(PaletteRanker, TextsCompareInComposedForm) {
    const std::vector<Item> snapshot = {
        item(1, "caf\xC3\xA9", "b"),  // é precomposed
        item(2, "cafe\xCC\x81", "a"), // the same title, decomposed
        item(3, "cafz", "c"),
    };
    PaletteRanker::Options o;
    o.sortOrder = PaletteSortOrder::alphabetical;
    // 'z' (U+007A) sorts before 'é' (U+00E9); the two spellings are one title, so the
    // application name decides between them.
    EXPECT_EQ(ranked(snapshot, "", o), (std::vector<uint32_t>{3, 2, 1}));
}

TEST(PaletteRanker, TrimsSpaceSeparatorsAndTabsOnly) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"  ab\t", "ab"},
        {"\xC2\xA0"
         "a b\xE3\x80\x80",
         "a b"},          // no-break and ideographic spaces
        {"ab\n", "ab\n"}, // line breaks stay
        {" \t ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaletteRanker::trimmedQuery(c.in), c.out) << c.in;
}

TEST(PaletteRanker, TypingNarrowsOnlyWhenTheQueryExtendsTheLastOneCharacterForCharacter) {
    const std::vector<Item> snapshot = {
        item(1, "cafe", "A"),
        item(2, "caf\xC3\xA9", "B"), // é precomposed
        item(3, "Cafeteria", "C"),
        item(4, "xyz", "D"),
    };
    struct Step {
        std::string query;
        std::vector<uint32_t> ids;
    };
    // A combining acute typed after 'e' turns that character into 'é': the rows matched by
    // "cafe" are no superset of those matching "café".
    const Step steps[] = {
        {"caf", {1, 2, 3}}, {"cafe", {1, 3}}, {"cafe\xCC\x81", {2}}, {"cafe", {1, 3}},
        {"Cafet", {3}},     {"cafx", {}},     {"caf", {1, 2, 3}},    {"caf\xC3\xA9", {2}},
    };
    PaletteRanker typing;
    typing.setWindows(snapshot);
    for (const auto& s : steps) {
        auto listed = ids(typing.rank(s.query, {}, {}));
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, s.ids) << s.query;
        EXPECT_EQ(ids(typing.rank(s.query, {}, {})), ranked(snapshot, s.query, {})) << s.query;
    }
}
