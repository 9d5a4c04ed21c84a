/*
 * Checks three settings models. BehaviorOptions maps a stored tap delay to slider positions and
 * text. FeedbackMail builds a mailto link or falls back to a page. LiveShortcuts summarises
 * bindings read through a SettingsStore over a simulated file system, whose fixture writes the
 * encoded config before opening the store.
 */
#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/settings/BehaviorOptions.h"
#include "core/settings/FeedbackMail.h"
#include "core/settings/LiveShortcuts.h"
#include "platform/sim/SimDirectoryWatcher.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimRuntime.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

using Tokens = std::vector<std::string>;

TEST(BehaviorOptions, DelaySliderEdges) {
    struct Case {
        int64_t stored;
        int position;
        const char* text;
    };
    // The slider position is clamped to 0..800, while the text keeps the raw value: 1000 sits at
    // 800 but reads "1000 ms". A delay of zero or less reads "Show immediately".
    const Case cases[] = {
        {200, 200, "200 ms. A quicker tap switches without showing it."},
        {0, 0, "Show immediately"},
        {-40, 0, "Show immediately"},
        {1, 1, "1 ms. A quicker tap switches without showing it."},
        {230, 230, "230 ms. A quicker tap switches without showing it."},
        {800, 800, "800 ms. A quicker tap switches without showing it."},
        {1000, 800, "1000 ms. A quicker tap switches without showing it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(BehaviorOptions::sliderPosition(c.stored), c.position);
        EXPECT_EQ(BehaviorOptions::delayDescription(c.stored), c.text);
    }
}

TEST(BehaviorOptions, AMovedSliderLandsOnTheStepGrid) {
    // Positions round to the nearest 50 and clamp to 0..800: 24 gives 0, 25 gives 50, 230 gives
    // 250, 260 gives 250, 950 gives 800 and -30 gives 0.
    const std::pair<double, int64_t> cases[] = {{0, 0},     {24, 0},    {25, 50},   {230, 250}, {260, 250},
                                                {799, 800}, {800, 800}, {950, 800}, {-30, 0}};
    for (auto [position, delay] : cases)
        EXPECT_EQ(BehaviorOptions::delayForSlider(position), delay) << position;
}

TEST(BehaviorOptions, PlacementLabels) {
    EXPECT_EQ(BehaviorOptions::placementLabel(HUDPlacement::mouseScreen), "Display with the pointer");
    EXPECT_EQ(BehaviorOptions::placementLabel(HUDPlacement::menuBarScreen), "Main display");
}

TEST(FeedbackMail, ExactAddresses) {
    const std::string page = "https://maker.example/";
    EXPECT_EQ(FeedbackMail::mailto("hello@maker.example", FeedbackMail::kBugReportSubject, page),
              "mailto:hello@maker.example?subject=Ovrik%20bug%20report");
    EXPECT_EQ(FeedbackMail::mailto("hello@maker.example", FeedbackMail::kFeatureRequestSubject, page),
              "mailto:hello@maker.example?subject=Ovrik%20feature%20request");
    // The subject is percent-encoded (& to %26, = to %3D, ? to %3F), while the plus in the address
    // is kept.
    EXPECT_EQ(FeedbackMail::mailto("first.last+ovrik@maker.example", "a&b=c?", page),
              "mailto:first.last+ovrik@maker.example?subject=a%26b%3Dc%3F");
    // No message can be addressed: the maker's page instead.
    for (const char* bad : {"", "nobody", "a@b@c", "a@b,c@d", "a@b?cc=c@d", "@maker.example", "a b@c"})
        EXPECT_EQ(FeedbackMail::mailto(bad, FeedbackMail::kBugReportSubject, page), page) << bad;
}

struct LiveShortcutsTest : testing::Test {
    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimFileSystem> fs = std::make_shared<sim::SimFileSystem>();
    // Kept as a member so tests can read the stored config after building the summary.
    std::unique_ptr<SettingsStore> store;

    // The directory and file are written before the store opens, so the store reads this config;
    // rows are capped at maxRows, 6 by default.
    LiveShortcuts make(const Config& config, int maxRows = 6) {
        fs->createDirectories("/home/user/.config/ovrik");
        fs->write("/home/user/.config/ovrik/config.json", *ConfigCodec::encode(config));
        store = std::make_unique<SettingsStore>(
            std::make_shared<FileConfigStore>(*runtime, fs,
                                              std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs)),
            fs);
        return LiveShortcuts::from(*store, maxRows);
    }
    static std::vector<std::string> labels(const LiveShortcuts::Section& s) {
        std::vector<std::string> out;
        for (const auto& r : s.rows)
            out.push_back(r.label);
        return out;
    }
};

TEST_F(LiveShortcutsTest, NothingBoundShowsBothHintsAndTheSearchChord) {
    const auto live = make(Config{});
    EXPECT_TRUE(live.applications.rows.empty());
    EXPECT_EQ(live.applications.emptyHint, "No app shortcuts yet. Add one in App Switcher \u203A Shortcuts.");
    EXPECT_EQ(live.desktops.emptyHint, "No desktop shortcuts yet. Bind one in Desktop Switcher.");
    EXPECT_EQ(live.searchSwitcher,
              (LiveShortcuts::Row{"Open Search Switcher", CommandPaletteConfig{}.shortcut, true, ""}));
}

TEST_F(LiveShortcutsTest, ListsAreOrderedAndCapped) {
    struct Case {
        const char* name;
        std::vector<std::string> appNames;
        std::vector<int64_t> positions;
        std::vector<std::string> appRows;
        int appOverflow;
        std::vector<std::string> desktopRows;
        int desktopOverflow;
    };
    // Apps sort case-insensitively by name and desktops by position. Each list shows at most six
    // rows and reports the rest as overflow: eight bindings give six rows and 2 more. Exactly six
    // rows leave no overflow.
    const Case cases[] = {
        {"case-insensitive names, positions sorted",
         {"Beta", "alpha", "Gamma"},
         {3, 1, 2},
         {"alpha", "Beta", "Gamma"},
         0,
         {"Desktop 1", "Desktop 2", "Desktop 3"},
         0},
        {"eight bindings: six and + 2 more",
         {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"},
         {8, 7, 6, 5, 4, 3, 2, 1},
         {"a1", "a2", "a3", "a4", "a5", "a6"},
         2,
         {"Desktop 1", "Desktop 2", "Desktop 3", "Desktop 4", "Desktop 5", "Desktop 6"},
         2},
        {"exactly six: no hint",
         {"a1", "a2", "a3", "a4", "a5", "a6"},
         {1, 2, 3, 4, 5, 6},
         {"a1", "a2", "a3", "a4", "a5", "a6"},
         0,
         {"Desktop 1", "Desktop 2", "Desktop 3", "Desktop 4", "Desktop 5", "Desktop 6"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config config;
        for (const auto& n : c.appNames)
            config.applications[n] = {"org.example." + n, {"option", "a"}, true};
        for (int64_t p : c.positions)
            config.spaces.push_back({p, {"control", std::to_string(p)}, true});
        const auto live = make(config);
        EXPECT_EQ(labels(live.applications), c.appRows);
        EXPECT_EQ(live.applications.overflow, c.appOverflow);
        EXPECT_EQ(labels(live.desktops), c.desktopRows);
        EXPECT_EQ(live.desktops.overflow, c.desktopOverflow);
        // With bindings present the app section carries no empty hint.
        EXPECT_FALSE(live.applications.emptyHint);
    }
    // The overflow hint formats as "+ N more".
    EXPECT_EQ(LiveShortcuts::overflowText(3), "+ 3 more");
}

TEST_F(LiveShortcutsTest, RowsKeepTheirStateAndEqualPositionsTheirOrder) {
    Config config;
    config.applications["Off"] = {"org.example.off", {"nonsense"}, false};
    // The two position-2 desktops must keep their config order. The disabled desktop and the app
    // with an unparsable chord still get rows, with enabled false.
    config.spaces = {{2, {"control", "b"}, true}, {1, {"control", "x"}, false}, {2, {"control", "a"}, true}};
    config.palette.enabled = false;
    const auto live = make(config);
    // Row fields are label, chord tokens, enabled and bundle id; desktop rows leave the bundle id
    // empty.
    EXPECT_EQ(live.applications.rows,
              (std::vector<LiveShortcuts::Row>{{"Off", {"nonsense"}, false, "org.example.off"}}));
    EXPECT_EQ(live.desktops.rows,
              (std::vector<LiveShortcuts::Row>{{"Desktop 1", {"control", "x"}, false, ""},
                                               {"Desktop 2", {"control", "b"}, true, ""},
                                               {"Desktop 2", {"control", "a"}, true, ""}}));
    // A turned-off search switcher keeps its row, marked in the label.
    EXPECT_EQ(live.searchSwitcher.label, "Open Search Switcher (turned off)");
    EXPECT_FALSE(live.searchSwitcher.enabled);
    // The configuration keeps its own order.
    EXPECT_EQ(store->config().spaces.front().position, 2);
}

} // namespace
} // namespace ovrik
