#include "core/updates/Changelog.h"
#include "core/updates/UpdateChecker.h"

#include <BuildInfo.h>
#include <gtest/gtest.h>
#include <set>

using namespace ovrik;

TEST(Changelog, NewestEntryIsTheVersionBeingBuilt) {
    ASSERT_NE(Changelog::latest(), nullptr);
    EXPECT_EQ(Changelog::latest()->version, build::kVersion);
    EXPECT_EQ(Changelog::latest(), &Changelog::entries().front());
}

TEST(Changelog, EntriesRunNewestFirstWithDistinctVersionsAndHighlights) {
    const auto& entries = Changelog::entries();
    std::set<std::string> versions;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(versions.insert(entries[i].version).second) << entries[i].version;
        EXPECT_FALSE(entries[i].highlights.empty()) << entries[i].version;
        if (i > 0) {
            EXPECT_TRUE(UpdateChecker::isNewer(entries[i - 1].version, entries[i].version))
                << entries[i].version;
        }
    }
}
