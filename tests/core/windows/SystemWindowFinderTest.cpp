/*
 * Checks SystemWindowFinder::liveWindows. It joins the window server's listing for a process with
 * accessibility elements from the current desktop, from the ElementSearch cache or from a token
 * search within a time budget. When the server listing fails, it falls back to accessibility
 * alone, unconfirmed and without bounds. Further tests cover which windows the fallback counts as
 * eligible, the loss of a title to an unreadable attribute, the accessibility prompt for an
 * untrusted process and reading the focused window number. Each test builds its own
 * WindowsTestDesktop and inspects the journal, the token attempts and the elapsed time.
 */
#include "WindowsTestDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace ovrik;
using sim::SimDesktop;
using sim::SimWindow;

namespace {
// True when the journal holds the manual accessibility switch for any process, which shows whether
// the finder touched the application.
bool manualAccessibilitySet(const std::vector<std::string>& journal) {
    return std::any_of(journal.begin(), journal.end(),
                       [](auto& e) { return e.starts_with("set AXManualAccessibility=true"); });
}
std::vector<uint32_t> ids(const std::vector<Window>& ws) {
    std::vector<uint32_t> out;
    for (auto& w : ws)
        out.push_back(w.id);
    return out;
}
} // namespace

TEST(SystemWindowFinder, EmptyServerListingIsConfirmedAndLeavesTheApplicationAlone) {
    test::WindowsTestDesktop t;
    t.desktop->addProcess(200, "com.example.other", "Other");
    t.desktop->addWindow(9, 200, 11, "Someone else's");
    // The only window belongs to pid 200, so the listing for pid 100 is empty yet confirmed, and
    // manual accessibility is never switched on.
    auto live = t.finder->liveWindows(t.pid, 350);
    EXPECT_TRUE(live.confirmed);
    EXPECT_TRUE(live.windows.empty());
    EXPECT_FALSE(manualAccessibilitySet(t.desktop->journal()));
}

TEST(SystemWindowFinder, JoinsServerListWithCurrentCachedAndSearchedElements) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "Here one");
    t.desktop->addWindow(2, t.pid, 11, "Here two");
    t.desktop->addWindow(3, t.pid, 12, "Cached elsewhere");
    // Window 3 is on desktop 12, outside the current-desktop read, so only this stored element
    // supplies it without a search.
    t.elements->storeElement(SimDesktop::windowElement(t.pid, 3), 3);

    auto live = t.finder->liveWindows(t.pid, 350);
    EXPECT_TRUE(live.confirmed);
    EXPECT_EQ(t.desktop->tokenAttempts(), 0u); // nothing was missing: no search
    ASSERT_EQ(live.windows.size(), 3u);
    for (auto& w : live.windows) {
        EXPECT_EQ(w.cachedElement, SimDesktop::windowElement(t.pid, w.id));
        EXPECT_TRUE(w.bounds.has_value());
    }
    // A listing that has windows switches manual accessibility on for the process.
    EXPECT_TRUE(manualAccessibilitySet(t.desktop->journal()));
}

TEST(SystemWindowFinder, SearchesForMissingElementsWithinTheBudgetAndCachesThem) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "Here");
    t.desktop->addWindow(2, t.pid, 12, "Found elsewhere");
    auto start = t.rt->now();
    auto live = t.finder->liveWindows(t.pid, 350);
    // Window 1 comes from the current desktop, so only window 2 is searched for. The search
    // returns as soon as it has it, far inside the 350 ms.
    EXPECT_LT(t.elapsedMs(start), 10); // stops as soon as the one missing element is found
    ASSERT_EQ(live.windows.size(), 2u);
    for (auto& w : live.windows)
        EXPECT_TRUE(w.cachedElement) << w.id;
    EXPECT_EQ(t.elements->cachedElement(2), SimDesktop::windowElement(t.pid, 2));

    auto attempts = t.desktop->tokenAttempts();
    t.finder->liveWindows(t.pid, 350);
    EXPECT_EQ(t.desktop->tokenAttempts(), attempts); // the second listing uses the cache
}

TEST(SystemWindowFinder, AWindowNotFoundInTimeIsListedWithoutElement) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "Here");
    t.desktop->addWindow(2, t.pid, 12, "Hidden");
    // With window 2 unreachable, the search spends its whole 350 ms, overrunning by at most the 2
    // ms allowed below. The window is still listed with its server title but no element.
    t.desktop->updateWindow(2, [](SimWindow& w) { w.tokenReachable = false; });
    auto start = t.rt->now();
    auto live = t.finder->liveWindows(t.pid, 350);
    double spent = t.elapsedMs(start);
    EXPECT_GT(spent, 350);
    EXPECT_LE(spent, 352);
    ASSERT_EQ(ids(live.windows), (std::vector<uint32_t>{2, 1})); // the server's order, front first
    EXPECT_FALSE(live.windows[0].cachedElement);
    EXPECT_TRUE(live.windows[0].title == "Hidden");
}

TEST(SystemWindowFinder, ServerFailureFallsBackToAccessibilityUnconfirmed) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint64_t>> windows; // number, desktop
        std::vector<uint32_t> expected;
        bool searched;
    };
    // In the fallback, a search is added only when fewer than two windows are visible on the
    // current desktop. The first case has two and leaves window 3, on desktop 12, out. The other
    // cases search and pick window 3 up.
    const std::vector<Case> cases{
        {"two visible windows: no search", {{1, 11}, {2, 11}, {3, 12}}, {1, 2}, false},
        {"one visible window: plus the search", {{1, 11}, {3, 12}}, {1, 3}, true},
        {"none visible: the search alone", {{3, 12}}, {3}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowsTestDesktop t;
        for (auto [n, space] : c.windows)
            t.desktop->addWindow(n, t.pid, space, "W" + std::to_string(n));
        t.desktop->injectFailure("queryWindows");
        auto start = t.rt->now();
        auto live = t.finder->liveWindows(t.pid, 350);
        EXPECT_FALSE(live.confirmed);
        EXPECT_EQ(ids(live.windows), c.expected);
        EXPECT_EQ(t.desktop->tokenAttempts() > 0, c.searched);
        if (c.searched) {
            EXPECT_GT(t.elapsedMs(start), 350); // the search always runs its full time
        }
        // Accessibility gives no bounds, so no fallback window has any.
        for (auto& w : live.windows)
            EXPECT_FALSE(w.bounds);
    }
}

TEST(SystemWindowFinder, Eligibility) {
    struct Case {
        const char* name;
        std::function<void(SimWindow&)> shape;
        bool eligible;
    };
    const std::vector<Case> cases{
        {"standard window", [](SimWindow&) {}, true},
        {"dialog", [](SimWindow& w) { w.subrole = "AXDialog"; }, true},
        {"no role, no subrole, unreadable size",
         [](SimWindow& w) {
             // A missing role and subrole and an unreadable size do not exclude a window.
             w.role.reset();
             w.subrole.reset();
             w.sizeReadable = false;
         },
         true},
        {"floating subrole", [](SimWindow& w) { w.subrole = "AXFloatingWindow"; }, false},
        {"sheet role", [](SimWindow& w) { w.role = "AXSheet"; }, false},
        {"zero width",
         [](SimWindow& w) {
             // Zero width excludes the window even though role and subrole are standard.
             w.bounds = {0, 0, 0, 300};
         },
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowsTestDesktop t;
        // The two reference windows keep the visible count at two, so the fallback runs no search.
        // The candidate is listed only if it passes eligibility itself.
        t.desktop->addWindow(1, t.pid, 11, "Reference");
        t.desktop->addWindow(2, t.pid, 11, "Reference two");
        SimWindow w;
        w.number = 3;
        w.pid = t.pid;
        w.space = 11;
        w.axTitle = "Candidate";
        c.shape(w);
        t.desktop->addWindow(w);
        t.desktop->injectFailure("queryWindows");
        auto listed = ids(t.finder->liveWindows(t.pid, 350).windows);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), 3u), c.eligible ? 1 : 0);
    }
}

TEST(SystemWindowFinder, UnreadableAttributesCostTheTitleNotTheWindow) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "One");
    t.desktop->addWindow(2, t.pid, 11, "Two");
    t.desktop->injectFailure("queryWindows");
    // Only the first attribute batch fails. Window 1 loses its title but is still listed, and
    // window 2 keeps its own title.
    t.desktop->injectFailure("copyMultiple");
    auto live = t.finder->liveWindows(t.pid, 350);
    ASSERT_EQ(live.windows.size(), 2u);
    EXPECT_FALSE(live.windows[0].title);
    EXPECT_EQ(live.windows[1].title, "Two");
}

TEST(SystemWindowFinder, UntrustedProcessPromptsInsteadOfListing) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "One");
    t.ax->setTrusted(false);
    // While untrusted, getLiveWindows asks for the accessibility prompt and lists nothing. Once
    // trust is back, the same call lists the window.
    EXPECT_TRUE(t.finder->getLiveWindows(t.pid).empty());
    EXPECT_EQ(t.desktop->journal(), (std::vector<std::string>{"promptForAccessibility"}));
    t.ax->setTrusted(true);
    EXPECT_EQ(t.finder->getLiveWindows(t.pid).size(), 1u);
}

TEST(SystemWindowFinder, FocusedWindow) {
    test::WindowsTestDesktop t;
    t.desktop->addWindow(1, t.pid, 11, "One");
    // With no focused window the result is empty. After a failed windowNumber read it is empty
    // too, rather than the last number read.
    EXPECT_FALSE(t.finder->focusedWindowId(t.pid));
    t.desktop->setFocusedWindow(t.pid, 1);
    EXPECT_EQ(t.finder->focusedWindowId(t.pid), 1u);
    t.desktop->injectFailure("windowNumber");
    EXPECT_FALSE(t.finder->focusedWindowId(t.pid));
}
