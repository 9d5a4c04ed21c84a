/*
 * Checks ElementSearch against the simulated desktop. ElementSearch finds accessibility elements
 * for window numbers, partly by trying remote tokens one after another. The tests cover the token
 * layout, how a search is bounded by its time budget or by a known end of token ids, set and
 * brute-force searches, the element cache, the per-process manual accessibility switch and
 * attribute reads. Each test builds a fresh WindowsTestDesktop and counts token attempts and
 * elapsed simulated time to see how far a search went. The last test swaps in a clock that moves
 * one millisecond per reading, so searches on real threads end while listings, cache drops and
 * harvests run in parallel.
 */
#include "WindowsTestDesktop.h"

#include "core/windows/AXAttributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace ovrik;
using sim::SimDesktop;
using sim::SimWindow;

// The token built from 501 and 2 is compared byte for byte with a fixed sequence, so any change to
// the token layout fails here.
TEST(ElementSearch, TokenLayout) {
    auto token = ElementSearch::remoteToken(501, 2);
    const platform::RemoteToken expected{0xF5, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6F, 0x63,
                                         0x6F, 0x63, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(token, expected);
}

// Each attempt on an unreachable window fails, so only the budget ends the loop. The counts show
// one attempt at time zero and then one per step until the elapsed time passes the budget. At 1 ms
// a step and a 350 ms budget, attempts run at 0 through 350, which is 351 in all. At 10 ms a step
// they run at 0, 10, …, 350, which is 36. A zero budget still gets its first attempt.
TEST(ElementSearch, SearchIsBoundedByTimeNotAttempts) {
    struct Case {
        double budgetMs;
        platform::Duration perAttempt;
        uint64_t attempts;
    };
    // A window that the search cannot reach: the loop ends only on its budget.
    for (auto c : {Case{0, platform::millis(1), 1}, Case{350, platform::millis(1), 351},
                   Case{350, platform::millis(10), 36}, Case{1000, platform::millis(1), 1001}}) {
        SCOPED_TRACE(c.budgetMs);
        test::WindowsTestDesktop t;
        // Each elementFromRemoteToken call costs perAttempt of the test's time, which turns the
        // budget into a predictable attempt count.
        t.desktop->setDelay("elementFromRemoteToken", c.perAttempt);
        t.desktop->addWindow(1, t.pid, 12, "Unreachable");
        // No token resolves to this window, so every attempt misses.
        t.desktop->updateWindow(1, [](SimWindow& w) { w.tokenReachable = false; });
        EXPECT_FALSE(t.elements->axElement(t.pid, 1, c.budgetMs));
        EXPECT_EQ(t.desktop->tokenAttempts(), c.attempts);
    }
}

// Where accessibility tells where a process's token ids end (X11), a search that cannot succeed
// ends there instead of spinning out its budget: a window that just closed, a set with a window
// the process no longer has, the whole brute-force sweep. Three windows: ids 0, 1 and 2.
TEST(ElementSearch, WhereTheIdsEndTheSearchEndsToo) {
    struct Case {
        const char* name;
        std::function<void(ElementSearch&, int32_t)> search;
    };
    // Window 9 does not exist, so each case includes something no search can find. The set case
    // still returns window 2, and brute force returns all three.
    const std::vector<Case> cases{
        {"one window", [](ElementSearch& e, int32_t pid) { EXPECT_FALSE(e.axElement(pid, 9, 1000)); }},
        {"a set",
         [](ElementSearch& e, int32_t pid) {
             EXPECT_EQ(e.axElements(pid, {2, 9}, 1000).size(), 1u);
         }},
        {"brute force",
         [](ElementSearch& e, int32_t pid) { EXPECT_EQ(e.bruteForceWindowElements(pid).size(), 3u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowsTestDesktop t;
        for (uint32_t n = 1; n <= 3; ++n)
            t.desktop->addWindow(n, t.pid, 12, "W");
        // With the limit known, every case stops after ids 0 to 2: three attempts in well under 10
        // ms, instead of running out its 1000 ms budget.
        t.desktop->setTokenLimitKnown(true);
        const auto start = t.rt->now();
        c.search(*t.elements, t.pid);
        EXPECT_EQ(t.desktop->tokenAttempts(), 3u);
        EXPECT_LT(t.elapsedMs(start), 10);
    }
    // A process without windows: the first attempt, and no more.
    test::WindowsTestDesktop t;
    t.desktop->setTokenLimitKnown(true);
    // Without windows the search stops after its first attempt rather than spending 350 ms.
    EXPECT_FALSE(t.elements->axElement(t.pid, 1, 350));
    EXPECT_EQ(t.desktop->tokenAttempts(), 1u);
}

TEST(ElementSearch, SetSearchStopsOnceEverythingIsFound) {
    test::WindowsTestDesktop t;
    for (uint32_t n = 1; n <= 5; ++n)
        t.desktop->addWindow(n, t.pid, 12, "W");
    // Windows 1 to 5 take element ids 0 to 4. Both wanted windows are found by the fourth attempt,
    // and the search returns then instead of using the rest of its 350 ms.
    auto found = t.elements->axElements(t.pid, {2, 4}, 350);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at(4), SimDesktop::windowElement(t.pid, 4));
    EXPECT_EQ(t.desktop->tokenAttempts(), 4u); // element ids 0..3

    // Window 99 does not exist and no limit is known, so the search spends its 50 ms. It then
    // returns what it found, only window 3, as a partial map rather than failing.
    auto partial = t.elements->axElements(t.pid, {3, 99}, 50);
    EXPECT_EQ(partial.size(), 1u);
    EXPECT_TRUE(partial.contains(3));
}

TEST(ElementSearch, ResolveSearchesOnlyWithBruteForceAndOnlyWhenTheWindowListMisses) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "Here");
    t.desktop->addWindow(2, t.pid, 13, "Elsewhere");
    // Window 1 is on desktop 11, the current one in these tests. The window list finds it without
    // any token attempt.
    EXPECT_EQ(t.elements->resolveElement(t.pid, 1, true, 350), SimDesktop::windowElement(t.pid, 1));
    // Window 2 is on desktop 13, out of the window list's reach. Without brute force the lookup
    // fails and no token is tried.
    EXPECT_FALSE(t.elements->resolveElement(t.pid, 2, false, 350));
    EXPECT_EQ(t.desktop->tokenAttempts(), 0u);
    // With brute force allowed, the same lookup finds window 2, at the cost of token attempts.
    EXPECT_EQ(t.elements->resolveElement(t.pid, 2, true, 350), SimDesktop::windowElement(t.pid, 2));
    EXPECT_GT(t.desktop->tokenAttempts(), 0u);
}

TEST(ElementSearch, BruteForceKeepsStandardWindowsAndDialogsAndRunsItsFixedTime) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "Doc");
    t.desktop->addWindow(2, t.pid, 12, "Palette");
    // The floating window is dropped from brute-force results, while the dialog set up below is
    // kept.
    t.desktop->updateWindow(2, [](SimWindow& w) { w.subrole = "AXFloatingWindow"; });
    t.desktop->addWindow(3, t.pid, 13, "Ask");
    t.desktop->updateWindow(3, [](SimWindow& w) { w.subrole = "AXDialog"; });
    auto start = t.rt->now();
    auto found = t.elements->bruteForceWindowElements(t.pid);
    EXPECT_EQ(found, (std::vector{SimDesktop::windowElement(t.pid, 1), SimDesktop::windowElement(t.pid, 3)}));
    // Brute force runs its fixed time even though all three windows are found at once: more than
    // 350 ms passes.
    EXPECT_GT(t.elapsedMs(start), 350);
}

TEST(ElementSearch, TwoElementsForOneWindowNumber) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "Doc");
    t.desktop->addWindow(2, t.pid, 12, "Elsewhere");
    for (uint32_t n : {1u, 2u})
        t.desktop->updateWindow(n, [](SimWindow& w) { w.duplicateElement = true; });
    // Which element a lookup settles on when an application lists a window twice.
    EXPECT_EQ(t.elements->resolveElement(t.pid, 1, false, 0), SimDesktop::windowElement(t.pid, 1));
    EXPECT_EQ(t.elements->currentSpaceElementsByWindowId(t.pid).at(1),
              SimDesktop::duplicateElement(t.pid, 1));
    // The token search maps each number to its primary element, not to the duplicate.
    auto found = t.elements->axElements(t.pid, {1, 2}, 350);
    EXPECT_EQ(found, (std::map<uint32_t, platform::AXElement>{{1, SimDesktop::windowElement(t.pid, 1)},
                                                              {2, SimDesktop::windowElement(t.pid, 2)}}));
    // With the server listing failing, liveWindows falls back to accessibility and still gives
    // window 1 its primary element.
    t.desktop->injectFailure("queryWindows");
    auto live = t.finder->liveWindows(t.pid, 350);
    ASSERT_EQ(live.windows.size(), 2u);
    EXPECT_EQ(live.windows[0].cachedElement, SimDesktop::windowElement(t.pid, 1));
}

TEST(ElementSearch, ManualAccessibilityOncePerProcessUntilForgotten) {
    test::WindowsTestDesktop t;
    // The first call writes the timeout and then sets the attribute, and returns true. A second
    // call for the same process writes nothing and returns false.
    EXPECT_TRUE(t.elements->enableManualAccessibility(t.pid));
    EXPECT_FALSE(t.elements->enableManualAccessibility(t.pid));
    EXPECT_EQ(t.desktop->journal(),
              (std::vector<std::string>{"timeout pid=100 1.0", "set AXManualAccessibility=true pid=100"}));
    t.elements->forgetManualAccessibility(t.pid);
    // Forgetting clears the per-process mark, so the attribute is set again.
    EXPECT_TRUE(t.elements->enableManualAccessibility(t.pid));
}

TEST(ElementSearch, CacheWritesReplaceAndEmptyWritesChangeNothing) {
    test::WindowsTestDesktop t;
    auto a = SimDesktop::windowElement(t.pid, 7);
    // b is the element of a later generation of window 7.
    auto b = SimDesktop::windowElement(t.pid, 7, 1);
    // An empty batch leaves the cache as it was, so 7 stays absent.
    t.elements->cacheElements({});
    EXPECT_FALSE(t.elements->cachedElement(7));
    t.elements->storeElement(a, 7);
    // A batch write overwrites the element stored earlier for the same number.
    t.elements->cacheElements({{7, b}});
    EXPECT_EQ(t.elements->cachedElement(7), b);
    // The batch lookup returns only numbers it holds: 8 is left out, not mapped to an empty
    // element.
    EXPECT_EQ(t.elements->cachedElements({7, 8}).size(), 1u);
    t.elements->forgetElement(7);
    EXPECT_FALSE(t.elements->cachedElement(7));
}

TEST(ElementSearch, HarvestCachesCurrentDesktopElementsOfEachProcess) {
    test::WindowsTestDesktop t;
    t.desktop->addProcess(200, "com.example.other", "Other");
    t.desktop->addWindow(1, t.pid, 11, "Mine");
    t.desktop->addWindow(2, 200, 11, "Theirs");
    t.desktop->addWindow(3, 200, 12, "Theirs elsewhere");
    // Windows on desktop 11 are cached for both processes. Window 3, on desktop 12, is not.
    t.elements->harvestCurrentSpace({t.pid, 200});
    EXPECT_TRUE(t.elements->cachedElement(1));
    EXPECT_TRUE(t.elements->cachedElement(2));
    EXPECT_FALSE(t.elements->cachedElement(3));
}

TEST(ElementSearch, AttributesOfAVanishedElement) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "Doc");
    auto app = t.ax->applicationElement(t.pid);
    // Reading the application element yields its role and, nested under it, the attributes of its
    // one window, subrole included.
    auto attrs = AXAttributes::read(*t.ax, app);
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->role, "AXApplication");
    ASSERT_TRUE(attrs->windows);
    ASSERT_EQ(attrs->windows->size(), 1u);
    EXPECT_EQ(attrs->windows->front().subrole, "AXStandardWindow");

    auto element = SimDesktop::windowElement(t.pid, 1);
    t.desktop->removeWindow(1);
    // Once the window is removed, its old element reads as invalidElement.
    EXPECT_EQ(AXAttributes::read(*t.ax, element).error(), AxError::invalidElement);
    t.desktop->injectFailure("copyMultiple");
    // A failed batch copy surfaces as runtimeError, even for a live element.
    EXPECT_EQ(AXAttributes::read(*t.ax, app).error(), AxError::runtimeError);
}

namespace {
// Real time for real threads: each reading moves on by a millisecond, so searches end.
class SteppingClock : public platform::Clock {
public:
    // fetch_add returns the previous count, so readings go 0, 1, 2 ms and so on, with no two
    // threads getting the same one. A search sees time move only by reading the clock.
    platform::MonoTime now() const override { return platform::millis(ticks_.fetch_add(1)); }
    std::chrono::system_clock::time_point wallNow() const override { return {}; }
    // Sleeping returns at once; time moves only through readings.
    void sleep(platform::Duration) override {}

private:
    // Mutable because now() is const yet must advance the counter.
    mutable std::atomic<long long> ticks_{0};
};
} // namespace

TEST(ElementSearch, ConcurrentListingsOnRealThreads) {
    test::WindowsTestDesktop t;
    // Token lookups cost nothing here, so only the stepping clock bounds each search.
    t.desktop->setDelay("elementFromRemoteToken", platform::Duration::zero());
    SteppingClock clock;
    // All threads below share this cache through elements, windowServer and finder.
    auto elements = std::make_shared<ElementSearch>(t.ax, clock);
    auto windowServer = std::make_shared<WindowServer>(t.server, elements);
    SystemWindowFinder finder(t.ax, windowServer, elements);
    const std::vector<int32_t> pids{100, 200, 300, 400};
    for (int32_t pid : pids) {
        if (pid != t.pid)
            t.desktop->addProcess(pid, "com.example.p" + std::to_string(pid), "P");
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t number = uint32_t(pid) * 10 + i;
            // Numbers are pid*10+i, e.g. 1000 to 1003 for pid 100. By i%3 the windows go to
            // desktops 11, 12, 13 and 11.
            t.desktop->addWindow(number, pid, 11 + i % 3, "W" + std::to_string(number));
            if (i == 3)
                t.desktop->updateWindow(number, [](SimWindow& w) {
                    // The fourth window has an empty server title and no property title, yet every
                    // listing must include it.
                    w.serverTitle = "";
                    w.propertyTitle.reset();
                });
        }
    }
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    // Eight threads over four pids put two threads on each process.
    for (size_t k = 0; k < 8; ++k) {
        threads.emplace_back([&, k] {
            int32_t pid = pids[k % pids.size()];
            for (int round = 0; round < 40; ++round) {
                auto live = finder.liveWindows(pid, 20);
                // A listing that is unconfirmed, or does not hold exactly four windows of its own
                // pid, counts as bad.
                if (!live.confirmed || live.windows.size() != 4)
                    ++bad;
                for (auto& w : live.windows) {
                    if (w.pid != pid)
                        ++bad;
                    // Each thread drops the elements on a different round of every five, so later
                    // listings must find them again while other threads read the cache.
                    if (round % 5 == int(k % 5))
                        elements->forgetElement(w.id);
                }
                if (round % 7 == 0)
                    elements->forgetManualAccessibility(pid);
                elements->harvestCurrentSpace({pid});
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Every listing in every thread was whole and confirmed.
    EXPECT_EQ(bad.load(), 0);
}
