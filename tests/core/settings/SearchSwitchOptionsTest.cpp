/*
 * Checks the search switcher's limit stepper and its label, then the excluded-apps list as edited
 * through a SettingsStore. Whether a save happened is read from the simulated file system's
 * journal by counting atomic writes to the config path.
 */
#include "core/settings/SearchSwitchOptions.h"
#include "core/config/SettingsStore.h"

#include "ui/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ovrik {
namespace {

TEST(SearchSwitchOptionsTest, LimitStepperStaysOnItsRangeAndShowsStoredValues) {
    struct Case {
        int64_t stored;
        int64_t up, down;
        const char* label;
    };
    // From 0 to 50 the value moves in steps of 5: 0 cannot go lower and 50 cannot go higher. 7
    // moves by 5 to 12 or 2 without snapping, and 100 steps down to 50. 0 reads as "No limit".
    const Case cases[] = {
        {0, 5, 0, "No limit"}, {5, 10, 0, "5"}, {45, 50, 40, "45"},
        {50, 50, 45, "50"},    {7, 12, 2, "7"}, {100, 100, 50, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(SearchSwitchOptions::steppedLimit(c.stored, +1), c.up);
        EXPECT_EQ(SearchSwitchOptions::steppedLimit(c.stored, -1), c.down);
        EXPECT_EQ(SearchSwitchOptions::limitLabel(c.stored), c.label);
    }
}

TEST(SearchSwitchOptionsTest, ExcludedAppsHaveNoDuplicatesAndRemovalTakesEveryOccurrence) {
    Config config;
    config.palette.excludedBundleIds = {"a", "b", "a", "c"};
    test::SettingsFixture fixture(config);
    // Counts journal entries that rewrote the config file atomically.
    auto saves = [&] {
        return std::count(fixture.fs->journal().begin(), fixture.fs->journal().end(),
                          std::string("writeAtomically ") + test::SettingsFixture::kConfigPath);
    };
    const auto before = saves();
    // "b" is already listed, so adding it again writes nothing.
    SearchSwitchOptions::addExcluded(*fixture.store, "b");
    EXPECT_EQ(saves(), before);
    // One save drops both copies of "a", leaving "b", "c".
    SearchSwitchOptions::removeExcluded(*fixture.store, "a");
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(fixture.saved().palette.excludedBundleIds, (std::vector<std::string>{"b", "c"}));
    SearchSwitchOptions::addExcluded(*fixture.store, "d");
    EXPECT_EQ(fixture.saved().palette.excludedBundleIds, (std::vector<std::string>{"b", "c", "d"}));
    // Removing an id that is not listed still writes once.
    SearchSwitchOptions::removeExcluded(*fixture.store, "zz");
    EXPECT_EQ(saves(), before + 2);
}

} // namespace
} // namespace ovrik
