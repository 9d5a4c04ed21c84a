/*
 * Tests SpaceShortcuts, the helpers behind the desktops pane. They report bindings whose positions
 * lie past the live desktops, decide when to offer the default Ctrl+Alt+1–9 chords, and build
 * titles, footers and help texts. They also group desktops by display and find other bindings with
 * the same chord. Most checks are tables over SpaceManager::SpaceInfo values. The conflict test
 * reads a configuration written through ConfigCodec into a simulated file system, and loaded by a
 * SettingsStore on a FileConfigStore.
 */
#include "core/settings/SpaceShortcuts.h"

#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/config/SettingsStore.h"
#include "platform/sim/SimDirectoryWatcher.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimRuntime.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

using Info = SpaceManager::SpaceInfo;
using Tokens = std::vector<std::string>;

// Makes desktops at positions 1 to count, with only the first marked current, all on display 0.
std::vector<Info> desktops(size_t count) {
    std::vector<Info> out;
    for (size_t i = 1; i <= count; ++i)
        out.push_back(Info{static_cast<long>(i), false, i == 1, {}, {}, 0});
    return out;
}

TEST(SpaceShortcuts, StalePositions) {
    struct Case {
        const char* name;
        size_t live;
        std::vector<SpaceBinding> bindings;
        std::vector<int64_t> stale;
    };
    // A position is stale only if it is above the live count. It is reported once, in ascending
    // order, whether switched on or not. Positions at or below 0 are never stale, and with no live
    // desktops none are reported.
    const Case cases[] = {
        {"no desktop read: nothing can be told", 0, {{7, {"control", "option", "7"}, true}}, {}},
        {"within the live desktops", 5, {{1, {}, true}, {5, {}, false}}, {}},
        {"one past the end", 5, {{6, {}, true}}, {6}},
        {"sorted, each once, switched off or not",
         5,
         {{9, {}, false}, {7, {}, true}, {9, {}, true}, {2, {}, true}},
         {7, 9}},
        {"odd positions below 1 are not beyond the end",
         2,
         {{0, {}, true}, {-3, {}, true}, {3, {}, true}},
         {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpaceShortcuts::stalePositions(desktops(c.live), c.bindings), c.stale);
    }
}

TEST(SpaceShortcuts, DefaultsAreOfferedWhileOneOfTheFirstNinePositionsIsFree) {
    struct Case {
        size_t live;
        std::vector<int64_t> bound;
        bool offered;
    };
    // Defaults are offered while some position from 1 to min(9, live) is unbound. With 4 live and
    // 1, 2 and 4 bound, 3 is free, so they are offered. Binding 7 beyond the live count does not
    // help. Free positions above 9 never count.
    const Case cases[] = {
        {0, {}, false},
        {1, {}, true},
        {1, {1}, false},
        {4, {1, 2, 4}, true},
        {4, {4, 3, 2, 1, 7}, false},
        {12, {1, 2, 3, 4, 5, 6, 7, 8, 9}, false}, // 10 to 12 are never offered
        {12, {1, 2, 3, 4, 5, 6, 7, 8}, true},
    };
    for (const auto& c : cases) {
        std::vector<SpaceBinding> bindings;
        for (auto p : c.bound)
            bindings.push_back({p, {}, false}); // whatever its switch and chord
        EXPECT_EQ(SpaceShortcuts::canOfferDefaults(c.live, bindings), c.offered)
            << c.live << " desktops, " << testing::PrintToString(c.bound);
    }
    EXPECT_EQ(SpaceShortcuts::defaultsButtonTitle(), "Use Ctrl+Alt+1\u20139");
    EXPECT_EQ(SpaceShortcuts::defaultsButtonHelp(), "Bind Ctrl+Alt+1 through 9 to the first nine desktops");
}

TEST(SpaceShortcuts, Texts) {
    // An empty footer for no desktops. The sentence about creating more appears only for a single
    // desktop.
    EXPECT_EQ(SpaceShortcuts::liveCountFooter(0), "");
    EXPECT_EQ(SpaceShortcuts::liveCountFooter(1),
              "1 desktop right now. Create more in your window manager to bind them.");
    EXPECT_EQ(SpaceShortcuts::liveCountFooter(4), "4 desktops right now.");

    struct Case {
        Info info;
        std::string title, tile;
    };
    // A name, where present, replaces "Desktop N" in both title and tile help. Only the tile help
    // adds "(current)".
    const Case cases[] = {
        {{3, false, false, {}, {}, 0}, "Desktop 3", "Desktop 3"},
        {{3, false, true, {}, {}, 0}, "Desktop 3", "Desktop 3 (current)"},
        {{2, true, false, "Editor", "org.example.editor", 1}, "Editor", "Editor"},
        {{2, true, true, std::nullopt, std::nullopt, 1}, "Desktop 2", "Desktop 2 (current)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpaceShortcuts::title(c.info), c.title);
        EXPECT_EQ(SpaceShortcuts::tileHelp(c.info), c.tile);
    }
    EXPECT_EQ(SpaceShortcuts::badgeHelp(2, true), "Current desktop");
    EXPECT_EQ(SpaceShortcuts::badgeHelp(2, false), "Desktop 2");
}

TEST(SpaceShortcuts, DesktopsAreGroupedByDisplayInOrder) {
    // Given out of order. Groups come back by ascending display index with ascending positions
    // inside, and an absent display index (2) makes no group.
    const std::vector<Info> live = {{4, false, false, {}, {}, 1},
                                    {2, false, false, {}, {}, 0},
                                    {3, false, true, {}, {}, 1},
                                    {1, false, true, {}, {}, 0},
                                    {5, true, false, {}, {}, 3}};
    const auto groups = SpaceShortcuts::spacesByDisplay(live);
    ASSERT_EQ(groups.size(), 3u);
    std::vector<std::pair<long, std::vector<long>>> shape;
    for (const auto& g : groups) {
        std::vector<long> positions;
        for (const auto& s : g.spaces)
            positions.push_back(s.position);
        shape.emplace_back(g.displayIndex, positions);
    }
    EXPECT_EQ(shape, (std::vector<std::pair<long, std::vector<long>>>{{0, {1, 2}}, {1, {3, 4}}, {3, {5}}}));
    EXPECT_EQ(SpaceShortcuts::sectionTitle(1, 0), "Desktops");
    // Display index 3 is named one-based, as Display 4, while a first argument of 1 gives the
    // plain title.
    EXPECT_EQ(SpaceShortcuts::sectionTitle(3, 3), "Display 4");
}

TEST(SpaceShortcuts, ConflictsNameTheApplicationFirstThenTheOtherDesktop) {
    auto runtime = std::make_shared<sim::SimRuntime>();
    auto fs = std::make_shared<sim::SimFileSystem>();
    fs->createDirectories("/home/user/.config/ovrik");
    Config c;
    c.applications["Mail"] = {"org.example.mail", {"control", "option", "1"}, false};
    // The chords are spelled differently on purpose. "ctrl"/"alt" match "control"/"option", and
    // the same modifiers in another order match too. A switched-off binding still conflicts, an
    // empty chord or an unknown token conflicts with nothing, and position 6 has no binding.
    c.spaces = {{1, {"ctrl", "alt", "1"}, true},
                {2, {"control", "option", "2"}, true},
                {3, {"option", "control", "2"}, false},
                {4, {}, true},
                {5, {"nonsense"}, true}};
    fs->write("/home/user/.config/ovrik/config.json", *ConfigCodec::encode(c));
    SettingsStore store(std::make_shared<FileConfigStore>(
                            *runtime, fs, std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs)),
                        fs);
    // The chord of position 1 equals the Mail application's, which is named by its key in
    // applications.
    EXPECT_EQ(SpaceShortcuts::conflict(store, 1), "Also used by \u201CMail\u201D.");
    // Positions 2 and 3 name each other as "Desktop N".
    EXPECT_EQ(SpaceShortcuts::conflict(store, 2), "Also used by \u201CDesktop 3\u201D.");
    EXPECT_EQ(SpaceShortcuts::conflict(store, 3), "Also used by \u201CDesktop 2\u201D.");
    EXPECT_EQ(SpaceShortcuts::conflict(store, 4), std::nullopt);
    EXPECT_EQ(SpaceShortcuts::conflict(store, 5), std::nullopt);
    EXPECT_EQ(SpaceShortcuts::conflict(store, 6), std::nullopt);
}

} // namespace
} // namespace ovrik
