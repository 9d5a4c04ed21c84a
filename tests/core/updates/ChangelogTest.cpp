/*
 * Checks the release notes list: its head must be the version being built, versions must be unique
 * and strictly descending by UpdateChecker::isNewer, and every entry needs highlights. The
 * per-build variant chosen by the feedback and report options must keep the same entries and may
 * only promise what that build offers.
 */
#include "core/updates/Changelog.h"
#include "core/updates/UpdateChecker.h"

#include <BuildInfo.h>
#include <gtest/gtest.h>
#include <set>

using namespace ovrik;

TEST(Changelog, NewestEntryIsTheVersionBeingBuilt) {
    ASSERT_NE(Changelog::latest(), nullptr);
    EXPECT_EQ(Changelog::latest()->version, build::kVersion);
    // latest() must point at the first element of the list returned by entries(), not at a
    // separate copy.
    EXPECT_EQ(Changelog::latest(), &Changelog::entries().front());
}

TEST(Changelog, EntriesRunNewestFirstWithDistinctVersionsAndHighlights) {
    const auto& entries = Changelog::entries();
    std::set<std::string> versions;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(versions.insert(entries[i].version).second) << entries[i].version;
        EXPECT_FALSE(entries[i].highlights.empty()) << entries[i].version;
        if (i > 0) {
            // Comparing neighbours with isNewer makes equal or out-of-order versions fail, since
            // isNewer is false for equal versions.
            EXPECT_TRUE(UpdateChecker::isNewer(entries[i - 1].version, entries[i].version))
                << entries[i].version;
        }
    }
}

// The notes tell only of what the build does: a build without a report address promises no
// diagnostics, one without a feedback address no way to send feedback; none speaks of touching.
TEST(Changelog, EachBuildIsToldOnlyWhatItDoes) {
    for (bool offersFeedback : {false, true})
        for (bool sendsReports : {false, true}) {
            SCOPED_TRACE(std::string("feedback ") + (offersFeedback ? "yes" : "no") + ", reports " +
                         (sendsReports ? "yes" : "no"));
            // The filtered list keeps every entry and the count of highlights per entry; only the
            // wording changes with the two options.
            const auto entries = Changelog::entries({offersFeedback, sendsReports});
            ASSERT_EQ(entries.size(), Changelog::entries().size());
            bool promisesFeedback = false, promisesDiagnostics = false, mentionsDiagnostics = false;
            for (size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(entries[i].version, Changelog::entries()[i].version);
                EXPECT_EQ(entries[i].highlights.size(), Changelog::entries()[i].highlights.size());
                for (const std::string& h : entries[i].highlights) {
                    promisesFeedback |= h.find("send feedback") != std::string::npos;
                    promisesDiagnostics |= h.find("help us fix crashes") != std::string::npos;
                    mentionsDiagnostics |= h.find("diagnostics") != std::string::npos;
                    for (const char* touch : {" tap", "Tap ", "swipe", "pinch"})
                        EXPECT_EQ(h.find(touch), std::string::npos) << h;
                }
            }
            EXPECT_EQ(promisesFeedback, offersFeedback);
            EXPECT_EQ(promisesDiagnostics, sendsReports);
            // Diagnostics are mentioned in every combination, so only the crash-help promise
            // depends on reports being sent.
            EXPECT_TRUE(mentionsDiagnostics);
        }
}
