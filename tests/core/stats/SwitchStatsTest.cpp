/*
 * Tests SwitchStats, which keeps a count per application identifier and a grand total. It loads
 * both from a user-defaults store when made, writes them back on each record, and publishes
 * countsChanged and totalChanged. The fixture shares one simulated defaults store and one
 * simulated list of installed applications among every instance it makes, so several instances
 * behave like copies of the program using the same keys. Cases cover ignored identifiers, the
 * order of writes and signals, how malformed or out-of-range stored values load, saturation at the
 * largest count, the ranking and labelling of topApps, reset, and changes stored by another
 * instance.
 */
#include "core/stats/SwitchStats.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimUserDefaults.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ovrik;
using nlohmann::json;
using platform::IconRef;
using platform::InstalledApplication;

namespace {

IconRef themeIcon(const char* name) {
    IconRef icon;
    icon.themeName = name;
    return icon;
}
IconRef fileIcon(const char* path) {
    IconRef icon;
    icon.filePath = path;
    return icon;
}
InstalledApplication installed(const char* id, const char* name, IconRef icon = {}) {
    InstalledApplication app;
    app.bundleId = id;
    app.name = name;
    app.icon = icon;
    return app;
}

// make reads whatever defaults points to at call time, so a test that replaces the store before
// calling it loads from the new one.
struct StatsTest : testing::Test {
    std::shared_ptr<sim::SimUserDefaults> defaults = std::make_shared<sim::SimUserDefaults>();
    std::shared_ptr<sim::SimInstalledApplications> apps = std::make_shared<sim::SimInstalledApplications>();
    std::unique_ptr<SwitchStats> make() { return std::make_unique<SwitchStats>(defaults, apps); }
};

} // namespace

TEST_F(StatsTest, AbsentOrEmptyIdentifierChangesNothing) {
    auto stats = make();
    int published = 0;
    auto c1 = stats->countsChanged.connect([&](const auto&) { ++published; });
    auto c2 = stats->totalChanged.connect([&](const auto&) { ++published; });
    // Both an absent identifier and an empty string are dropped before anything is counted, stored
    // or published.
    for (const auto& id : {std::optional<std::string>{}, std::optional<std::string>{""}})
        stats->record(id);
    EXPECT_TRUE(stats->counts().empty());
    EXPECT_EQ(stats->total(), 0);
    EXPECT_EQ(published, 0);
    // A write count of 0 shows that nothing is written back either.
    EXPECT_EQ(defaults->writeCount(), 0u);
}

TEST_F(StatsTest, EveryRecordIsStoredAtOnceAndPublishedOnce) {
    auto stats = make();
    std::vector<std::string> published;
    auto c1 = stats->countsChanged.connect(
        [&](const auto& m) { published.push_back("counts " + std::to_string(m.size())); });
    auto c2 =
        stats->totalChanged.connect([&](long long t) { published.push_back("total " + std::to_string(t)); });

    // The stored dictionary is checked after every record, so each record is written at once
    // rather than batched.
    const std::pair<const char*, json> steps[] = {
        {"org.example.Mail", json{{"org.example.Mail", 1}}},
        {"org.example.Mail", json{{"org.example.Mail", 2}}},
        {"org.example.Term", json{{"org.example.Mail", 2}, {"org.example.Term", 1}}},
    };
    long long total = 0;
    for (const auto& [id, expected] : steps) {
        stats->record(std::string(id));
        ++total;
        EXPECT_EQ(defaults->value(SwitchStats::countsKey), expected) << id;
        EXPECT_EQ(defaults->integer(SwitchStats::totalKey), total) << id;
        EXPECT_EQ(json(stats->counts()), expected);
        EXPECT_EQ(stats->total(), total);
    }
    // Each record publishes counts, then total, once apiece. The counts signal carries the whole
    // map, hence sizes 1, 1, 2.
    EXPECT_EQ(published, (std::vector<std::string>{"counts 1", "total 1", "counts 1", "total 2", "counts 2",
                                                   "total 3"}));
}

// Two instances sharing the defaults (two displays, one home) each add their switches to what
// is stored: neither writes its own counts over the other's.
TEST_F(StatsTest, InstancesSharingTheDefaultsAddUp) {
    defaults->setValue(SwitchStats::countsKey, json{{"mail", 2}});
    defaults->setValue(SwitchStats::totalKey, 2);
    auto one = make();
    auto two = make();
    // one records mail five times; two records term for even i and mail for odd i, that is, term
    // three times and mail twice.
    for (int i = 0; i < 5; ++i) {
        one->record(std::string("mail"));
        two->record(std::string(i % 2 ? "mail" : "term"));
    }
    // Each record adds to what is stored, so mail ends at 2 + 5 + 2 = 9, term at 3, and the total
    // at 2 + 10 = 12.
    EXPECT_EQ(defaults->value(SwitchStats::countsKey), (json{{"mail", 9}, {"term", 3}}));
    EXPECT_EQ(defaults->integer(SwitchStats::totalKey), 12);
    // one's total is its loaded 2 plus its own 5 records: two's writes reach the store but not
    // one's memory.
    EXPECT_EQ(one->total(), 7); // each counts on from what it loaded
}

constexpr long long kMost = std::numeric_limits<long long>::max();

TEST_F(StatsTest, LoadTakesTheCountersWholeOrNotAtAll) {
    struct Case {
        const char* name;
        std::optional<json> counts, total;
        std::map<std::string, long long> expectedCounts;
        long long expectedTotal;
    };
    // The counts dictionary is taken whole or dropped. One string or fractional value, or a
    // non-dictionary, leaves no counts while the total still loads. The total loads on its own: a
    // string gives 0, 12.9 is cut to 12, and anything past the long long range, signed or
    // unsigned, is clamped to the nearer end, as is an oversized count.
    const Case cases[] = {
        {"valid", json{{"a", 2}, {"b", 1}}, json(9), {{"a", 2}, {"b", 1}}, 9},
        {"one string value", json{{"a", 2}, {"b", "1"}}, json(9), {}, 9},
        {"one fractional value", json{{"a", 2.5}}, json(4), {}, 4},
        {"not a dictionary", json::array({1, 2}), json(4), {}, 4},
        {"missing", std::nullopt, std::nullopt, {}, 0},
        {"total not a number", json{{"a", 1}}, json("12"), {{"a", 1}}, 0},
        // Numbers beyond what a count holds are held at its ends, never converted out of range.
        {"fractional total", json{{"a", 1}}, json(12.9), {{"a", 1}}, 12},
        {"total of 1e300", json{{"a", 1}}, json(1e300), {{"a", 1}}, kMost},
        {"total of -1e300", json{{"a", 1}}, json(-1e300), {{"a", 1}}, std::numeric_limits<long long>::min()},
        {"total of 2^63 as a number", json{{"a", 1}}, json(0x1p63), {{"a", 1}}, kMost},
        {"unsigned total of 2^64 - 1", json{{"a", 1}}, json(~0ull), {{"a", 1}}, kMost},
        {"unsigned count of 2^64 - 1", json{{"a", ~0ull}}, json(1), {{"a", kMost}}, 1},
    };
    for (const auto& c : cases) {
        // A fresh store per case, so no case inherits another's keys.
        defaults = std::make_shared<sim::SimUserDefaults>();
        if (c.counts)
            defaults->setValue(SwitchStats::countsKey, *c.counts);
        if (c.total)
            defaults->setValue(SwitchStats::totalKey, *c.total);
        auto stats = make();
        EXPECT_EQ(stats->counts(), c.expectedCounts) << c.name;
        EXPECT_EQ(stats->total(), c.expectedTotal) << c.name;
    }
}

TEST_F(StatsTest, IgnoredCountersAreOverwrittenByTheNextRecord) {
    // The "x" makes the whole dictionary be ignored at load. The next record therefore writes only
    // {"c": 1}, losing a's 7, while the valid total 8 goes on to 9.
    defaults->setValue(SwitchStats::countsKey, json{{"a", 7}, {"b", "x"}});
    defaults->setValue(SwitchStats::totalKey, 8);
    auto stats = make();
    stats->record(std::string("c"));
    EXPECT_EQ(defaults->value(SwitchStats::countsKey), (json{{"c", 1}}));
    EXPECT_EQ(defaults->integer(SwitchStats::totalKey), 9);
}

TEST_F(StatsTest, CountingOnFromTheLargestCountStaysThere) {
    defaults->setValue(SwitchStats::countsKey, json{{"a", kMost}});
    defaults->setValue(SwitchStats::totalKey, 1e300);
    auto stats = make();
    // Recording at the largest count saturates rather than wrapping. The count for a and the
    // total, loaded as 1e300 and clamped, both stay at the maximum, in memory and in the store.
    stats->record(std::string("a"));
    EXPECT_EQ(stats->counts().at("a"), kMost);
    EXPECT_EQ(stats->total(), kMost);
    EXPECT_EQ(defaults->integer(SwitchStats::totalKey), kMost);
}

TEST_F(StatsTest, TopAppsOrderAndLimit) {
    defaults->setValue(SwitchStats::countsKey, json{{"b", 3}, {"c", 5}, {"a", 5}});
    auto stats = make();
    struct Case {
        size_t limit;
        std::vector<std::pair<std::string, long long>> expected;
    };
    // Rows come in descending count, with equal counts ordered by identifier, so a precedes c at
    // 5. A limit of 0 gives nothing; a limit above the three entries gives all of them.
    const Case cases[] = {
        {2, {{"a", 5}, {"c", 5}}},
        {0, {}},
        {3, {{"a", 5}, {"c", 5}, {"b", 3}}},
        {10, {{"a", 5}, {"c", 5}, {"b", 3}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, long long>> got;
        for (auto& row : stats->topApps(c.limit))
            got.emplace_back(row.bundleId, row.count);
        EXPECT_EQ(got, c.expected) << "limit " << c.limit;
    }
}

TEST_F(StatsTest, TopAppsNamesAndIconsComeFromTheInstalledApplications) {
    apps->add(installed("org.example.Preview", "Preview.app", themeIcon("preview")));
    apps->add(installed("org.example.Mys", "My.apps", fileIcon("/opt/mys/icon.png")));
    apps->add(installed("org.example.Plain", "Plain"));
    defaults->setValue(SwitchStats::countsKey, json{{"org.example.Preview", 4},
                                                    {"org.example.Mys", 3},
                                                    {"org.example.Plain", 2},
                                                    {"org.example.Gone", 1}});
    auto stats = make();

    // The name is the installed name with a trailing ".app" dropped, so "Preview.app" becomes
    // "Preview" but "My.apps" stays. An identifier with no installed application is shown by its
    // identifier and without an icon. Plain, added without an icon, gets none.
    const std::vector<TopApp> expected = {
        {"org.example.Preview", "Preview", themeIcon("preview"), 4},
        {"org.example.Mys", "My.apps", fileIcon("/opt/mys/icon.png"), 3},
        {"org.example.Plain", "Plain", std::nullopt, 2},
        {"org.example.Gone", "org.example.Gone", std::nullopt, 1},
    };
    EXPECT_EQ(stats->topApps(5), expected);

    // Looked up afresh each time.
    apps->add(installed("org.example.Preview", "Viewer", themeIcon("viewer")));
    // Re-adding Preview replaces its entry, and the same SwitchStats shows the new name and icon
    // on the next call.
    EXPECT_EQ(stats->topApps(1).at(0), (TopApp{"org.example.Preview", "Viewer", themeIcon("viewer"), 4}));
}

TEST_F(StatsTest, ResetClearsMemoryAndBothKeys) {
    auto stats = make();
    stats->record(std::string("a"));
    stats->record(std::string("b"));
    std::vector<std::string> published;
    auto c1 = stats->countsChanged.connect(
        [&](const auto& m) { published.push_back("counts " + std::to_string(m.size())); });
    auto c2 =
        stats->totalChanged.connect([&](long long t) { published.push_back("total " + std::to_string(t)); });

    // Reset publishes once per signal with the emptied values and removes both keys rather than
    // storing empty ones, so a new instance also starts at zero.
    stats->reset();
    EXPECT_TRUE(stats->counts().empty());
    EXPECT_EQ(stats->total(), 0);
    EXPECT_EQ(published, (std::vector<std::string>{"counts 0", "total 0"}));
    EXPECT_FALSE(defaults->contains(SwitchStats::countsKey));
    EXPECT_FALSE(defaults->contains(SwitchStats::totalKey));

    auto restarted = make();
    EXPECT_TRUE(restarted->counts().empty());
    EXPECT_EQ(restarted->total(), 0);
}

// Another instance sharing the defaults (another display) counts and resets into them; what it
// stored is taken as it arrives and published like a change made here, so its reset shows on
// this one's Home. What changed nothing publishes nothing.
TEST_F(StatsTest, WhatAnotherInstanceStoresIsTakenAndPublished) {
    defaults->setValue(SwitchStats::countsKey, json{{"mail", 5}});
    defaults->setValue(SwitchStats::totalKey, 5);
    auto stats = make();
    std::vector<std::string> published;
    auto c1 = stats->countsChanged.connect(
        [&](const auto& m) { published.push_back("counts " + std::to_string(m.size())); });
    auto c2 =
        stats->totalChanged.connect([&](long long t) { published.push_back("total " + std::to_string(t)); });

    // setValueElsewhere stands for a write by another instance. Each such change is loaded and
    // published at once, so adding term publishes "counts 2" and then the new total 7.
    defaults->setValueElsewhere(SwitchStats::countsKey, json{{"mail", 5}, {"term", 2}});
    defaults->setValueElsewhere(SwitchStats::totalKey, 7);
    EXPECT_EQ(stats->counts(), (std::map<std::string, long long>{{"mail", 5}, {"term", 2}}));
    EXPECT_EQ(stats->total(), 7);

    // A removal elsewhere is a change too: memory empties and zeros are published, just as after a
    // local reset.
    defaults->removeElsewhere(SwitchStats::countsKey);
    defaults->removeElsewhere(SwitchStats::totalKey);
    EXPECT_TRUE(stats->counts().empty());
    EXPECT_EQ(stats->total(), 0);
    EXPECT_TRUE(stats->topApps(5).empty());
    EXPECT_EQ(published, (std::vector<std::string>{"counts 2", "total 7", "counts 0", "total 0"}));

    // Counting goes on from what is stored now.
    stats->record(std::string("term"));
    EXPECT_EQ(defaults->value(SwitchStats::countsKey), (json{{"term", 1}}));
    EXPECT_EQ(stats->total(), 1);

    // A foreign value there discards the counters, as at the start.
    defaults->setValueElsewhere(SwitchStats::countsKey, json{{"term", 1}, {"odd", "x"}});
    EXPECT_TRUE(stats->counts().empty());
    stats->record(std::string("mail"));
    EXPECT_EQ(defaults->value(SwitchStats::countsKey), (json{{"mail", 1}}));
}
