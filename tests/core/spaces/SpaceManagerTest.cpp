/*
 * Exercises SpaceManager on the simulated desktop of SpacesTestDesktop. The cases cover how
 * desktops from several displays are numbered into one 1-based ordering, how full-screen desktops
 * are labelled, what a swipe burst carries, and how switching to a position or to a window's
 * desktop proceeds or gives up. Each test builds a fresh desktop and arranges it. It then calls
 * the manager and reads back the desktop's journal of warps and gesture bursts, the log lines
 * under the "space" category, and the current desktop of each display.
 */
#include "SpacesTestDesktop.h"

#include <gtest/gtest.h>

using namespace ovrik;
using Info = SpaceManager::SpaceInfo;

namespace {
// Keeps the ordering's order; with current set, only entries flagged current on their display are
// kept.
std::vector<long> positions(const std::vector<Info>& infos, bool current) {
    std::vector<long> out;
    for (auto& i : infos)
        if (!current || i.isCurrent)
            out.push_back(i.position);
    return out;
}
} // namespace

TEST(SpaceManager, OneDisplayInItsOwnOrder) {
    test::SpacesTestDesktop t;
    auto infos = t.spaces->orderedSpaces();
    EXPECT_EQ(infos,
              (std::vector<Info>{
                  {1, false, true, {}, {}, 0}, {2, false, false, {}, {}, 0}, {3, false, false, {}, {}, 0}}));
}

TEST(SpaceManager, MainDisplayFirstThenLeftToRightAndUnnamedDisplaysSkipped) {
    test::SpacesTestDesktop t;
    t.desktop->addDisplay("left", {21, 22}, {-1440, 0, 1440, 900});
    t.desktop->addDisplay(std::nullopt, {31}, {2880, 0, 1440, 900});
    t.desktop->addDisplay("far-left", {41}, {-2880, 0, 1440, 900});
    t.desktop->addDisplay("empty", {}, {5000, 0, 100, 100});
    t.desktop->setCurrentSpace(1, 22);
    auto infos = t.spaces->orderedSpaces();
    // Six entries: the main display's three, then 41 on the display at x=-2880, then 21 and 22 on
    // the one at -1440. The unnamed display at 2880 and the display with no desktops add nothing.
    ASSERT_EQ(infos.size(), 6u);
    std::vector<long> displayIndexes;
    for (auto& i : infos)
        displayIndexes.push_back(i.displayIndex);
    // displayIndex counts displays in this ordering, not in the order they were added: far-left,
    // added third, gets 1.
    EXPECT_EQ(displayIndexes, (std::vector<long>{0, 0, 0, 1, 2, 2}));
    EXPECT_EQ(positions(infos, true), (std::vector<long>{1, 4, 6})); // 11, 41 and 22
    EXPECT_EQ(t.spaces->displayUUID(41), "far-left");
    EXPECT_EQ(t.spaces->displayUUID(31), std::nullopt);
}

TEST(SpaceManager, FullScreenDesktopsNameTheirApplication) {
    test::SpacesTestDesktop t;
    t.desktop->setSpaceType(12, 4);
    t.desktop->setSpaceType(13, 4);
    t.desktop->addWindow(5, t.pid, 12, "Movie");
    t.desktop->addWindow(6, 1, 12, "Our own overlay");
    t.desktop->addWindow(7, 300, 13, "Gone"); // no such process
    auto infos = t.spaces->orderedSpaces();
    // Only desktops 12 and 13, given type 4, come back flagged. 12 is named after t.pid's process
    // because window 6 belongs to pid 1, this process, and is passed over.
    EXPECT_EQ(infos[0], (Info{1, false, true, {}, {}, 0}));
    EXPECT_EQ(infos[1], (Info{2, true, false, "Editor", "com.example.editor", 0}));
    // 13 is flagged but unnamed, as its only window belongs to pid 300, which has no process.
    EXPECT_EQ(infos[2], (Info{3, true, false, {}, {}, 0}));
}

TEST(SpaceManager, SwipeEventsOfABurst) {
    // A count of 2 gives two triples of events, with integer field 132 running 1, 2, 4 within each
    // triple. Double fields 129 and 130 carry 4000 for distance 1.0.
    auto events = SpaceManager::swipeEvents(1.0, 2);
    ASSERT_EQ(events.size(), 6u);
    for (size_t i = 0; i < events.size(); ++i) {
        const int64_t phase = std::array<int64_t, 3>{1, 2, 4}[i % 3];
        EXPECT_EQ(events[i].integerFields,
                  (std::map<int, int64_t>{{55, 30}, {110, 23}, {123, 1}, {132, phase}}));
        EXPECT_EQ(events[i].doubleFields,
                  (std::map<int, double>{{124, 1.401298464324817e-45}, {129, 4000.0}, {130, 4000.0}}));
    }
    // A count of 0 still gives one triple, with field 129 at -2000 for distance -1.0. The
    // distance's sign also reaches field 124.
    auto single = SpaceManager::swipeEvents(-1.0, 0);
    ASSERT_EQ(single.size(), 3u);
    EXPECT_EQ(single[0].doubleFields.at(129), -2000.0);
    EXPECT_EQ(single[0].doubleFields.at(124), -1.401298464324817e-45);
}

TEST(SpaceManager, Switching) {
    struct Case {
        const char* name;
        long position;
        std::function<void(test::SpacesTestDesktop&)> arrange;
        bool result;
        std::vector<std::string> bursts; // "n=<gestures> sign=<+|->" per burst
        std::string lastLog;
        double maxMs;
    };
    auto none = [](test::SpacesTestDesktop&) {};
    // Each case starts on 11 unless arranged otherwise. maxMs bounds the time on the test
    // runtime's clock, 0 meaning no waiting at all. For the stalled case it is 900 + 3 * 1036 =
    // 4008 ms, covering the opening burst and three retries.
    const std::vector<Case> cases{
        {"position 0", 0, none, false, {}, "position=0 out of range (count=3)", 0},
        {"past the end", 4, none, false, {}, "position=4 out of range (count=3)", 0},
        {"already current", 1, none, true, {}, "position=1 already current=11", 0},
        {"instant swipe lands",
         3,
         none,
         true,
         {"n=2 sign=+"},
         "reached target=13 via instant swipe (no flash) in 2 step(s)",
         200},
        {"instant swipe leftwards",
         1,
         [](auto& t) { t.desktop->setCurrentSpace(0, 13); },
         true,
         {"n=2 sign=-"},
         "reached target=11 via instant swipe (no flash) in 2 step(s)",
         200},
        {"instant swipe lands one short",
         3,
         [](auto& t) { t.desktop->scriptSwipes({1}); },
         true,
         {"n=2 sign=+", "n=1 sign=+"},
         "reached target=13 active(final)=13 in 1 step(s)",
         400},
        {"instant swipe does not move",
         2,
         [](auto& t) { t.desktop->scriptSwipes({0}); },
         true,
         {"n=1 sign=+", "n=1 sign=+"},
         "reached target=12 active(final)=12 in 1 step(s)",
         1200},
        {"nothing ever moves",
         3,
         [](auto& t) { t.desktop->switching().swipesStall = true; },
         false,
         {"n=2 sign=+", "n=1 sign=+", "n=1 sign=+", "n=1 sign=+"},
         "step stalled at 11 after retries; abort",
         900 + 3 * (900 + 16 + 120)},
        {"current desktop not on the display",
         3,
         [](auto& t) { t.desktop->setCurrentSpace(0, 99); },
         false,
         {},
         "lost track current=99 target=13; abort",
         0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SpacesTestDesktop t;
        // Arranging before start is read keeps setup time out of the measured switch.
        c.arrange(t);
        auto start = t.rt->now();
        EXPECT_EQ(t.spaces->switchToPosition(c.position, std::nullopt, true), c.result);
        std::vector<std::string> bursts;
        // Only gesture bursts are compared: "gestures n=2 sign=+" becomes "n=2 sign=+" once its
        // 9-character prefix is cut.
        for (auto& e : t.desktop->journal())
            if (e.starts_with("gestures "))
                bursts.push_back(e.substr(9));
        EXPECT_EQ(bursts, c.bursts);
        auto lines = t.log->messages("space");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.lastLog);
        EXPECT_LE(t.elapsedMs(start), c.maxMs);
        // Positions are 1-based, so position 3 maps to index 2, desktop 13.
        if (c.result) {
            EXPECT_EQ(t.desktop->currentSpace(0), t.desktop->displays()[0].spaces[size_t(c.position - 1)]);
        }
    }
}

TEST(SpaceManager, OscillationStopsAfterTheDisplaysDesktopCountPlusTwoLandings) {
    test::SpacesTestDesktop t;
    // The instant swipe does not move; then every step overshoots the middle desktop, bouncing
    // between the ends: 13, 11, 13, 11, 13, 11.
    t.desktop->scriptSwipes({0, 2, 2, 2, 2, 2, 2, 2});
    EXPECT_FALSE(t.spaces->switchToPosition(2, std::nullopt, true));
    EXPECT_EQ(t.log->messages("space").back(), "exceeded maxSteps at 11; abort");
    // Seven bursts: the opening one, then the six steps listed above.
    EXPECT_EQ(t.desktop->gestureBursts().size(), 7u);
}

TEST(SpaceManager, PointerGoesToTheTargetDisplayFirstAndElementsAreHarvestedOnLanding) {
    test::SpacesTestDesktop t;
    t.desktop->addDisplay("second", {21, 22}, {1440, 0, 1280, 800});
    t.desktop->addWindow(8, t.pid, 22, "On the second display");
    t.desktop->setPointer(platform::Point{100, 100});
    EXPECT_TRUE(t.spaces->switchToPosition(5, std::nullopt, true));
    // The pointer is warped first to the centre of the target display: 1440 + 1280/2 = 2080 and 0
    // + 800/2 = 400.
    EXPECT_EQ(t.desktop->journal().front(), "warp 2080,400");
    // Landing on 22 caches the element of window 8, which lives there.
    EXPECT_EQ(t.elements->cachedElement(8), sim::SimDesktop::windowElement(t.pid, 8));

    t.desktop->clearJournal();
    EXPECT_TRUE(t.spaces->switchToPosition(4, std::nullopt, true)); // pointer already there
    // From 22 to 21 one leftward gesture is enough, and no warp is journaled since the pointer is
    // already on that display.
    EXPECT_EQ(t.desktop->journal(), (std::vector<std::string>{"gestures n=1 sign=-"}));
}

TEST(SpaceManager, SwitchToTheDesktopOfAWindow) {
    test::SpacesTestDesktop t;
    t.desktop->addWindow(9, t.pid, 13, "Far");
    EXPECT_TRUE(t.spaces->switchToSpaceContaining(9, std::nullopt, true));
    EXPECT_EQ(t.desktop->currentSpace(0), 13u);
    EXPECT_FALSE(t.spaces->switchToSpaceContaining(77, std::nullopt, true));
    EXPECT_EQ(t.log->messages("space").back(), "switchToSpaceContaining wid=77: no hosting Space");
    t.desktop->addWindow(10, t.pid, 55, "On an unlisted desktop");
    EXPECT_FALSE(t.spaces->switchToSpaceContaining(10, std::nullopt, true));
    EXPECT_EQ(t.log->messages("space").back(), "switchToSpaceContaining wid=10: Space 55 not in ordering");
}

TEST(SpaceManager, DirectFocusReachesTheDesktopWithoutSwiping) {
    test::SpacesTestDesktop t;
    t.desktop->addWindow(9, t.pid, 13, "Far");
    // With the second argument given and the last flag false, 13 is reached by focusing window 9
    // there, with no gesture sent.
    EXPECT_TRUE(t.spaces->switchToPosition(3, 200, false));
    EXPECT_EQ(t.log->messages("space").back(), "reached target=13 via direct focus (no flash)");
    EXPECT_TRUE(t.desktop->gestureBursts().empty());
    EXPECT_EQ(t.desktop->focusedWindow(t.pid), 9u);
}
