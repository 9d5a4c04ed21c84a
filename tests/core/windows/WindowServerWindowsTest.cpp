/*
 * Tests the window listing from WindowServer::windows against a simulated desktop: which of a
 * process's windows are kept, which title each one gets, and when the whole listing comes back
 * absent instead of empty. Each case builds a fresh WindowsTestDesktop, adds windows shaped by a
 * lambda, lists them, and checks ids, titles, full-screen flags or the simulator's call counts.
 * Some tests list twice on one desktop, because titles resolved in one listing are kept in the
 * WindowServer (read back through cachedTitle) and can fill in for later listings. The grouped
 * overload taking several pids is checked against the single-pid listings.
 */
#include "WindowsTestDesktop.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ovrik;
using sim::SimWindow;

namespace {

// One keep-rule case: shape changes the untitled baseline window before it is added, and kept says
// whether window 2 must then appear in the listing.
struct KeepCase {
    const char* name;
    std::function<void(SimWindow&)> shape;
    bool kept;
};

// Baseline window for the editor process on desktop 11 (the current one) with no title set and its
// bounds at the origin; each case starts from this and changes only what it tests.
SimWindow untitled(uint32_t number, double width, double height) {
    SimWindow w;
    w.number = number;
    w.pid = test::WindowsTestDesktop::pid;
    w.space = 11;
    w.bounds = {0, 0, width, height};
    return w;
}

} // namespace

TEST(WindowServerListing, KeepRules) {
    // The untitled sizes sit around the size rule: 120x50 is kept while 120x40 and 99x300 are
    // dropped, and a title lifts the rule, as the 10x10 titled case shows.
    const std::vector<KeepCase> cases{
        {"titled root of any size",
         [](SimWindow& w) {
             w.serverTitle = "Notes";
             w.bounds = {0, 0, 10, 10};
         },
         true},
        {"untitled 120x40",
         [](SimWindow& w) {
             w.bounds = {0, 0, 120, 40};
         },
         false},
        {"untitled 120x50",
         [](SimWindow& w) {
             w.bounds = {0, 0, 120, 50};
         },
         true},
        {"untitled 99x300",
         [](SimWindow& w) {
             w.bounds = {0, 0, 99, 300};
         },
         false},
        {"empty title counts as untitled",
         [](SimWindow& w) {
             // An empty title is treated like no title, so the 50x50 window falls under the size
             // rule and is dropped.
             w.serverTitle = "";
             w.bounds = {0, 0, 50, 50};
         },
         false},
        {"tag bit 58 orders in",
         [](SimWindow& w) {
             w.serverTitle = "T";
             // With the attributes cleared, tag bit 58 alone keeps the window; the next case
             // clears both and the window goes.
             w.attributes = 0;
             w.tags = uint64_t(1) << 58;
         },
         true},
        {"neither signal: dropped",
         [](SimWindow& w) {
             w.serverTitle = "T";
             w.attributes = 0;
             w.tags = 0;
         },
         false},
        {"non-zero level",
         [](SimWindow& w) {
             w.serverTitle = "T";
             // A titled window at a non-zero level is dropped; the panel test below uses level 8
             // the same way.
             w.level = 3;
         },
         false},
        {"a child beside a root",
         [](SimWindow& w) {
             w.serverTitle = "Sheet";
             // Window 1 is a root of the same process, so this child is dropped; the next test
             // shows children standing in as roots when no root exists.
             w.parent = 1;
         },
         false},
        {"on another desktop",
         [](SimWindow& w) {
             w.serverTitle = "T";
             // Desktop 13 is not the current one, yet the window is kept: the listing covers every
             // desktop of the display.
             w.space = 13;
         },
         true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowsTestDesktop t;
        // The titled root window 1 is present in every case, so the child case has a root beside
        // it and the listing is never empty.
        t.desktop->addWindow(1, t.pid, 11, "Root");
        auto w = untitled(2, 800, 600);
        c.shape(w);
        t.desktop->addWindow(w);
        // An absent result means a failed query; a present but empty vector means nothing was
        // kept.
        auto listed = t.windowServer->windows(t.pid);
        ASSERT_TRUE(listed);
        bool found = std::any_of(listed->begin(), listed->end(), [](auto& x) { return x.id == 2; });
        EXPECT_EQ(found, c.kept);
    }
}

// Window 9 belongs to process 200 and never shows up. Both editor windows are children of 77,
// which is not a listed window, and no root exists, so both are judged as roots: the 400x300 one
// is kept, the 400x30 one fails the size rule.
TEST(WindowServerListing, ChildrenCountAsRootsWhenNoRootExistsAndOtherProcessesAreSkipped) {
    test::WindowsTestDesktop t;
    t.desktop->addProcess(200, "com.example.other", "Other");
    t.desktop->addWindow(9, 200, 11, "Theirs");
    auto a = untitled(1, 400, 300);
    a.parent = 77;
    auto b = untitled(2, 400, 30);
    b.parent = 77;
    t.desktop->addWindow(a);
    t.desktop->addWindow(b);
    auto listed = t.windowServer->windows(t.pid);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().id, 1u);
}

// A panel alone gives an empty but present list. Setting desktop 13's type to 4 is what the test
// expects to flag window 2 on it as full screen, while window 3 on desktop 12 is not flagged.
TEST(WindowServerListing, OnlyPanelsGiveAnEmptyListAndFullScreenIsFlagged) {
    test::WindowsTestDesktop t;
    auto panel = untitled(1, 400, 300);
    panel.level = 8;
    t.desktop->addWindow(panel);
    auto listed = t.windowServer->windows(t.pid);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());

    t.desktop->setSpaceType(13, 4);
    t.desktop->addWindow(2, t.pid, 13, "Movie");
    t.desktop->addWindow(3, t.pid, 12, "Plain");
    listed = t.windowServer->windows(t.pid);
    ASSERT_TRUE(listed);
    // The level-8 panel is still dropped, so only the two titled windows remain.
    ASSERT_EQ(listed->size(), 2u);
    for (auto& w : *listed)
        EXPECT_EQ(w.isFullscreen, w.id == 2) << w.id;
}

// Each step that fails makes the listing absent. windowQueries counts calls to windowsOnSpaces, so
// a failure before it (no display desktops) shows 0 and every later failure shows exactly 1. An
// empty window-number list also counts as failure, unlike the panel-only case where numbers exist
// but none is kept.
TEST(WindowServerListing, EachFailedQueryEndsInAbsent) {
    struct Case {
        const char* name;
        std::function<void(test::WindowsTestDesktop&)> arrange;
        int windowQueries; // calls that reached the window-number query
    };
    const std::vector<Case> cases{
        {"no display reports a desktop", [](auto& t) { t.desktop->injectFailure("managedDisplaySpaces"); },
         0},
        {"window list fails", [](auto& t) { t.desktop->injectFailure("windowsOnSpaces"); }, 1},
        {"window list empty", [](auto& t) { t.desktop->removeWindow(1); }, 1},
        {"window query fails", [](auto& t) { t.desktop->injectFailure("queryWindows"); }, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowsTestDesktop t;
        t.desktop->addWindow(1, t.pid, 11, "One");
        c.arrange(t);
        EXPECT_FALSE(t.windowServer->windows(t.pid).has_value());
        EXPECT_EQ(t.desktop->callCount("windowsOnSpaces"), c.windowQueries);
    }
}

// Without readable bounds the untitled window cannot pass the size rule and is dropped, while the
// titled one is kept with no bounds at all.
TEST(WindowServerListing, WithoutFramesOnlyTitledWindowsSurvive) {
    test::WindowsTestDesktop t;
    t.desktop->setBoundsAvailable(false);
    t.desktop->addWindow(1, t.pid, 11, "Titled");
    t.desktop->addWindow(untitled(2, 800, 600));
    auto listed = t.windowServer->windows(t.pid);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().id, 1u);
    EXPECT_FALSE(listed->front().bounds.has_value());
}

// Title sources are tried in order: the server title, then the title property, then accessibility
// on the current desktop; on another desktop only an element already cached in ElementSearch can
// supply it. A failed property read falls through to accessibility.
TEST(WindowServerListing, TitleChain) {
    struct Case {
        const char* name;
        std::function<void(SimWindow&)> shape;
        std::function<void(test::WindowsTestDesktop&)> arrange;
        std::optional<std::string> title;
    };
    // Arrangement for cases that need nothing set up after the window is added.
    auto none = [](test::WindowsTestDesktop&) {};
    const std::vector<Case> cases{
        {"iterator title",
         [](SimWindow& w) {
             w.serverTitle = "Iter";
             w.propertyTitle = "Prop";
         },
         none, "Iter"},
        {"empty iterator title falls to the property",
         [](SimWindow& w) {
             w.serverTitle = "";
             w.propertyTitle = "Prop";
             w.axTitle = "AX";
         },
         none, "Prop"},
        {"property empty: accessibility on the current desktop",
         [](SimWindow& w) {
             w.propertyTitle = "";
             w.axTitle = "AX";
         },
         none, "AX"},
        {"other desktop: the cached element's title",
         [](SimWindow& w) {
             // Desktop 12 is not current, so the accessibility title is only reachable through a
             // cached element.
             w.space = 12;
             w.axTitle = "Cached";
         },
         [](test::WindowsTestDesktop& t) {
             // Caching window 5's element in ElementSearch is what lets its accessibility title be
             // read from the other desktop.
             t.elements->storeElement(sim::SimDesktop::windowElement(t.pid, 5), 5);
         },
         "Cached"},
        {"other desktop and nothing cached: no title",
         [](SimWindow& w) {
             w.space = 12;
             w.axTitle = "Unseen";
         },
         none, std::nullopt},
        {"property read fails",
         [](SimWindow& w) {
             w.propertyTitle = "Prop";
             w.axTitle = "AX";
         },
         [](test::WindowsTestDesktop& t) { t.desktop->injectFailure("windowTitleProperty"); }, "AX"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowsTestDesktop t;
        // 800x600 passes the size rule, so each case lists exactly one window even when its title
        // ends up absent.
        auto w = untitled(5, 800, 600);
        c.shape(w);
        t.desktop->addWindow(w);
        c.arrange(t);
        auto listed = t.windowServer->windows(t.pid);
        ASSERT_TRUE(listed);
        ASSERT_EQ(listed->size(), 1u);
        EXPECT_EQ(listed->front().title, c.title);
    }
}

// Once a title has been resolved it is kept and used when every source later gives no value.
TEST(WindowServerListing, LastResolvedTitleOutlivesSilentSources) {
    test::WindowsTestDesktop t;
    auto w = untitled(5, 800, 600);
    w.serverTitle = "";
    w.propertyTitle = "Report.txt";
    t.desktop->addWindow(w);
    ASSERT_EQ(t.windowServer->windows(t.pid)->front().title, "Report.txt");

    t.desktop->updateWindow(5, [](SimWindow& x) {
        // reset leaves the sources with no value at all, which differs from an empty string: the
        // next test shows that an empty property clears the kept title.
        x.propertyTitle.reset();
        x.axTitle.reset();
    });
    EXPECT_EQ(t.windowServer->windows(t.pid)->front().title, "Report.txt");
    EXPECT_EQ(t.windowServer->cachedTitle(5), "Report.txt");
}

// The kept title stands in for silent sources only: a title the window's property says is now
// empty is gone, and a window that left the listing leaves nothing behind for the next window
// given its number.
TEST(WindowServerListing, KeptTitlesGoWithAClearedTitleAndWithTheWindow) {
    test::WindowsTestDesktop t;
    auto w = untitled(5, 800, 600);
    w.serverTitle = "";
    w.propertyTitle = "Report.txt";
    t.desktop->addWindow(w);
    t.desktop->addWindow(untitled(6, 800, 600));
    // Window 6 gets its title only after being added; the listing below is what caches it.
    t.desktop->updateWindow(6, [](SimWindow& x) { x.propertyTitle = "Notes"; });
    ASSERT_EQ(t.windowServer->windows(t.pid)->size(), 2u);
    ASSERT_EQ(t.windowServer->cachedTitle(6), "Notes");

    t.desktop->updateWindow(5, [](SimWindow& x) {
        // Empty strings, not absent values: the property now says there is no title, so the kept
        // "Report.txt" is dropped.
        x.propertyTitle = "";
        x.axTitle = "";
    });
    // Window 6 leaves the listing, and its kept title is dropped with it on the next listing.
    t.desktop->removeWindow(6);
    auto listed = t.windowServer->windows(t.pid);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().title, std::nullopt);
    EXPECT_EQ(t.windowServer->cachedTitle(5), std::nullopt);
    EXPECT_EQ(t.windowServer->cachedTitle(6), std::nullopt);

    // The number comes back on a new window that has no title yet.
    t.desktop->addWindow(untitled(6, 800, 600));
    // The reused number 6 does not inherit "Notes": both windows now have no title.
    listed = t.windowServer->windows(t.pid);
    ASSERT_EQ(listed->size(), 2u);
    for (auto& window : *listed)
        EXPECT_EQ(window.title, std::nullopt) << window.id;
}

// The grouped listing answers several pids from a single window query, and each group must match
// that pid's own listing. An unknown pid maps to an empty group, and a failed query makes the
// whole result absent.
TEST(WindowServerListing, SeveralProcessesFromOneListingMatchTheirOwnListings) {
    test::WindowsTestDesktop t;
    t.desktop->addProcess(200, "com.example.other", "Other");
    t.desktop->addWindow(9, 200, 12, "Theirs");
    t.desktop->addWindow(8, 200, 11, "Also theirs");
    auto child = untitled(2, 400, 300); // the editor's only window is a child: judged on it
    child.parent = 77;
    t.desktop->addWindow(child);
    auto ids = [](const std::vector<WindowServerWindow>& ws) {
        std::vector<uint32_t> out;
        for (auto& w : ws)
            out.push_back(w.id);
        return out;
    };
    auto grouped = t.windowServer->windows(std::vector<int32_t>{200, t.pid, 300});
    ASSERT_TRUE(grouped);
    // Checked before the loop below, whose single-pid listings run queries of their own.
    EXPECT_EQ(t.desktop->callCount("queryWindows"), 1);
    for (int32_t pid : {200, t.pid})
        EXPECT_EQ(ids(grouped->at(pid)), ids(*t.windowServer->windows(pid))) << pid;
    // Process 200 has titled roots on desktops 12 and 11, and both are kept.
    EXPECT_EQ(ids(grouped->at(200)).size(), 2u);
    EXPECT_TRUE(grouped->at(300).empty()); // no such process: nothing, not a failure

    // One failed query is enough to lose the result for every pid.
    t.desktop->injectFailure("queryWindows");
    EXPECT_FALSE(t.windowServer->windows(std::vector<int32_t>{200}));
}
