#include "core/settings/LiveSpaces.h"

#include "core/spaces/SpacesTestDesktop.h"
#include "platform/sim/SimSpaceNotices.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

using namespace std::chrono_literals;

constexpr const char* kReadQueue = "com.fennmoor.ovrik.desktops-read";

// The live desktops over the simulated desktop (desktops 11, 12, 13 on one display), with every
// read noted: when it started and on which queue it ran.
struct LiveSpacesTest : testing::Test {
    test::SpacesTestDesktop t;
    std::shared_ptr<sim::SimSpaceNotices> notices = std::make_shared<sim::SimSpaceNotices>(t.desktop);
    std::vector<double> readTimes;
    std::vector<std::string> readQueues;
    std::shared_ptr<LiveSpaces> live = LiveSpaces::create(
        *t.rt,
        [this] {
            readTimes.push_back(platform::toSeconds(t.rt->now()));
            readQueues.push_back(t.rt->currentLabel());
            return t.spaces->orderedSpaces();
        },
        notices);
    // The current position after each finished read.
    std::vector<long> applied;
    Connection watch = live->changed.connect([this] {
        long current = 0;
        for (const auto& s : live->spaces())
            if (s.isCurrent)
                current = s.position;
        applied.push_back(current);
    });
};

TEST_F(LiveSpacesTest, AReadRunsInTheBackgroundAndLandsOnTheMainQueue) {
    live->refresh();
    EXPECT_TRUE(live->spaces().empty()) << "nothing is read on the caller's turn";
    t.rt->runNext(kReadQueue);
    EXPECT_TRUE(live->spaces().empty()) << "the result waits for the main queue";
    t.rt->runDue();
    EXPECT_EQ(readQueues, std::vector<std::string>{kReadQueue});
    EXPECT_EQ(live->spaces().size(), 3u);
    EXPECT_EQ(applied, std::vector<long>{1});
}

TEST_F(LiveSpacesTest, OverlappingReadsAreAppliedAsTheyFinishAndTheLastOneWins) {
    // Each read takes 0.2 s; a desktop switch lands 0.3 s after the swipe, between the two reads.
    t.desktop->setDelay("managedDisplaySpaces", 200ms);
    t.desktop->switching().swipeDelay = 300ms;
    t.displays->postGestureEvents(SpaceManager::swipeEvents(1, 1));
    live->refresh();
    live->refresh();
    t.rt->advance(2s);
    // The first read saw desktop 1, the second desktop 2; both were applied in that order. The
    // switch's notice, due at 0.3 s, is taken once the main queue is free at 0.4 s and reads at
    // once and 0.7 s later, also when nothing has changed.
    EXPECT_EQ(readTimes, (std::vector<double>{0.0, 0.2, 0.4, 1.1}));
    EXPECT_EQ(applied, (std::vector<long>{1, 2, 2, 2}));
    EXPECT_EQ(live->spaces()[1].isCurrent, true);
}

TEST_F(LiveSpacesTest, EveryDesktopChangeIsReadAtOnceAndAgainLater) {
    t.desktop->setCurrentSpace(0, 13);
    t.rt->advance(300ms);
    t.desktop->setCurrentSpace(0, 12);
    t.rt->advance(300ms);
    t.desktop->setCurrentSpace(0, 12); // not a change
    // Desktops come and go: the shown one removed, the last one is shown.
    t.desktop->setDisplaySpaces(0, {11, 13, 14, 15});
    t.rt->advance(2s);
    EXPECT_EQ(readTimes, (std::vector<double>{0.0, 0.3, 0.6, 0.7, 1.0, 1.3}));
    EXPECT_EQ(applied, (std::vector<long>{3, 2, 4, 4, 4, 4}));
    EXPECT_EQ(live->spaces().size(), 4u);
}

TEST_F(LiveSpacesTest, AFailedReadEmptiesTheListAndNothingOutlivesTheOwner) {
    live->refresh();
    t.rt->runDue();
    ASSERT_EQ(live->spaces().size(), 3u);
    t.desktop->injectFailure("managedDisplaySpaces");
    live->refresh();
    t.rt->runDue();
    EXPECT_TRUE(live->spaces().empty());

    live->refresh();
    t.desktop->setCurrentSpace(0, 12);
    t.rt->runNext(kReadQueue);
    const size_t reads = readTimes.size();
    live.reset();
    t.desktop->setCurrentSpace(0, 13);
    t.rt->advance(2s);
    EXPECT_EQ(readTimes.size(), reads) << "no read after the owner went";
    EXPECT_EQ(applied.size(), 2u) << "a late result reaches no one";
}

} // namespace
} // namespace ovrik
