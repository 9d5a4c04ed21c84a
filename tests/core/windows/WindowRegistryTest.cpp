/*
 * Checks WindowRegistry's per-process copy of a tracked application's windows. Discoveries are
 * debounced by 150 ms, run on the registry queue and merged on the main queue. A follow-up comes
 * 600 ms after seeding, and requests made during a discovery are held as one pending budget. Stale
 * and unconfirmed results are dropped. Further tests cover focus order and focus listeners, title
 * and minimize notices applied without a discovery, removals, and tracking by bundle id across
 * launches, exits and untracking. Tests drive the simulated runtime, running main and registry
 * queue tasks one at a time where order matters. They count discoveries by AXFocusedWindow reads,
 * alongside token attempts and subscriptions.
 */
#include "RegistryTestDesktop.h"

#include <algorithm>
#include <ostream>

using namespace ovrik;
using platform::millis;
using sim::SimDesktop;
using Ids = std::vector<uint32_t>;

namespace {
// Plain fixture; the parameterised suites below derive from RegistryTest directly.
class WindowRegistryTest : public test::RegistryTest {};

// The track line as the log renders its Boolean.
std::string trackLine(bool observer) {
    // Built with formatLogMessage, so the expected text matches however %{bool}d renders true or
    // false.
    return "track com.example.editor pid=100 " +
           formatLogMessage("observer=%{bool}d", {LogArg(observer)}, false);
}

// Counts only the switch for pid 100, so tracking a second time shows as 2.
int manualAccessibilityCount(const std::vector<std::string>& journal) {
    return static_cast<int>(
        std::count(journal.begin(), journal.end(), "set AXManualAccessibility=true pid=100"));
}
} // namespace

TEST_F(WindowRegistryTest, SeedsAfterTheDebounceAndLooksAgainAfterTheFollowUp) {
    t.desktop->addWindow(2, pid, 11, "Two");
    t.desktop->addWindow(1, pid, 11, "One");
    registry->start();
    registry->setTrackedBundleIds({editor});
    EXPECT_EQ(ids(), std::nullopt); // tracked, not yet seeded
    // The first discovery waits 150 ms after tracking: nothing at 149 ms, one at 150.
    t.rt->advance(millis(149));
    EXPECT_EQ(discoveries(), 0);
    t.rt->advance(millis(1));
    EXPECT_EQ(discoveries(), 1);
    EXPECT_EQ(ids(), (Ids{1, 2})); // never focused: by number

    t.desktop->addWindow(3, pid, 11, "Three"); // no notification: only the follow-up sees it
    // The follow-up comes 600 ms after seeding: at 599 ms window 3 is still unknown, at 600 ms it
    // is there.
    t.rt->advance(millis(599));
    EXPECT_EQ(ids(), (Ids{1, 2}));
    t.rt->advance(millis(1));
    EXPECT_EQ(ids(), (Ids{1, 2, 3}));
    settle();
    // After the follow-up, no further discovery runs on its own.
    EXPECT_EQ(discoveries(), 2);

    // Both seedings are logged, the second with the window the follow-up found.
    EXPECT_EQ(
        log->messages("registry"),
        (std::vector<std::string>{"started", trackLine(true), "seeded com.example.editor pid=100 windows=2",
                                  "seeded com.example.editor pid=100 windows=3"}));
}

TEST_F(WindowRegistryTest, RequestsWithinTheDebounceRunOnceWithTheLastBudget) {
    t.desktop->addWindow(1, pid, 11, "One");
    addUnreachableWindow(2);
    trackEditor();
    int before = discoveries();
    auto attempts = t.desktop->tokenAttempts();

    registry->scheduleReconcile(pid, 1000);
    t.rt->advance(millis(100));
    // This request, 100 ms after the first, restarts the 150 ms wait. The single discovery
    // therefore comes at 250 ms with the later budget: about 350 token attempts against the
    // unreachable window, not 1000.
    registry->scheduleReconcile(pid, 350);
    t.rt->advance(millis(149));
    EXPECT_EQ(discoveries(), before);
    t.rt->advance(millis(1));
    EXPECT_EQ(discoveries(), before + 1);
    EXPECT_NEAR(double(t.desktop->tokenAttempts() - attempts), 350, 5);
    settle();
    // This reconcile of an already seeded process brings no follow-up.
    EXPECT_EQ(discoveries(), before + 1);
}

TEST_F(WindowRegistryTest, RequestsDuringADiscoveryWaitAsOnePendingBudget) {
    t.desktop->addWindow(1, pid, 11, "One");
    addUnreachableWindow(2);
    trackEditor();
    int before = discoveries();

    registry->scheduleReconcile(pid, 1000);
    ASSERT_TRUE(t.rt->runNext("main")); // the debounced run: the discovery is now in flight
    // These requests arrive while the discovery is in flight. They add no queue task; the budget
    // they leave pending ends up as the later 350, not 1000.
    registry->scheduleReconcile(pid, 1000);
    ASSERT_TRUE(t.rt->runNext("main"));
    registry->scheduleReconcile(pid, 350);
    ASSERT_TRUE(t.rt->runNext("main"));
    EXPECT_EQ(t.rt->pendingCount(WindowRegistry::queueLabel), 1u); // never two for one process

    auto attempts = t.desktop->tokenAttempts();
    ASSERT_TRUE(t.rt->runNext(WindowRegistry::queueLabel));
    // The in-flight discovery keeps its own 1000 ms budget.
    EXPECT_NEAR(double(t.desktop->tokenAttempts() - attempts), 1000, 5);
    ASSERT_TRUE(t.rt->runNext("main")); // the merge schedules the pending request
    attempts = t.desktop->tokenAttempts();
    settle();
    EXPECT_EQ(discoveries(), before + 2);
    // The pending request then runs once with the last budget given, for two discoveries in all.
    EXPECT_NEAR(double(t.desktop->tokenAttempts() - attempts), 350, 5);
}

TEST_F(WindowRegistryTest, ADiscoveryOfAnEarlierTrackingIsDropped) {
    t.desktop->addWindow(1, pid, 11, "One");
    trackEditor();
    registry->scheduleReconcile(pid, 350);
    ASSERT_TRUE(t.rt->runNext("main"));
    // Untracking and tracking again while the old discovery is in flight makes its result belong
    // to an earlier tracking.
    registry->setTrackedBundleIds({});
    registry->setTrackedBundleIds({editor});
    ASSERT_TRUE(t.rt->runNext(WindowRegistry::queueLabel)); // the old discovery
    ASSERT_TRUE(t.rt->runNext("main"));                     // and its merge
    // The old merge is dropped, so the new tracking is still unseeded.
    EXPECT_EQ(ids(), std::nullopt);
    t.rt->advance(millis(150)); // the new tracking is not held back by the old in-flight mark
    EXPECT_EQ(ids(), (Ids{1}));
}

TEST_F(WindowRegistryTest, UnconfirmedDiscoveriesChangeNothing) {
    for (uint32_t wid : {1u, 2u, 3u})
        t.desktop->addWindow(wid, pid, 11, "W");
    t.desktop->setFocusedWindow(pid, 2);
    trackEditor();
    ASSERT_EQ(registry->focusedWindowId(pid), 2u);

    // With a count of -1, every server listing fails, so every discovery is unconfirmed.
    t.desktop->injectFailure("queryWindows", -1);
    t.desktop->setFocusedWindow(pid, 3);
    int before = discoveries();
    registry->scheduleReconcile(pid, 350);
    settle();
    EXPECT_EQ(discoveries(), before + 1);
    // The unconfirmed result leaves windows and focus as they were, even though the application
    // now reports window 3 as focused.
    EXPECT_EQ(ids(), (Ids{1, 2, 3}));
    EXPECT_EQ(registry->focusedWindowId(pid), 2u);

    registry->setTrackedBundleIds({});
    registry->setTrackedBundleIds({editor});
    settle();
    EXPECT_EQ(ids(), std::nullopt); // never seeded by an unconfirmed listing
}

struct FocusAfterRemoval {
    std::optional<uint32_t> focusedNow; // what the application reports at the discovery
    std::optional<uint32_t> expected;
    friend std::ostream& operator<<(std::ostream& os, const FocusAfterRemoval& c) {
        return os << "focused now " << (c.focusedNow ? std::to_string(*c.focusedNow) : "none");
    }
};
class FocusedWindowRemoved : public test::RegistryTest,
                             public ::testing::WithParamInterface<FocusAfterRemoval> {};

TEST_P(FocusedWindowRemoved, ClearsTheFocusUnlessTheDiscoveryNamesAnotherKnownWindow) {
    for (uint32_t wid : {1u, 2u, 3u})
        t.desktop->addWindow(wid, pid, 11, "W");
    t.desktop->addWindow(9, pid, 11, "Unlisted");
    // Window 9 exists for accessibility but is missing from the server listing, so the application
    // can name it focused without its being a known window.
    unlist(9);
    t.desktop->setFocusedWindow(pid, 2);
    trackEditor();
    ASSERT_EQ(registry->focusedWindowId(pid), 2u);
    size_t subscriptions = t.desktop->subscriptionCount(pid);

    unlist(2);
    // With nullopt the application reports no focused window at all.
    t.desktop->setFocusedWindow(pid, GetParam().focusedNow);
    registry->scheduleReconcile(pid, 350);
    settle();
    EXPECT_EQ(ids(), (Ids{1, 3}));
    // Focus moves to the reported window only when the discovery lists it: 3 is kept, while 9 and
    // none both leave the focus empty.
    EXPECT_EQ(registry->focusedWindowId(pid), GetParam().expected);
    EXPECT_EQ(t.desktop->subscriptionCount(pid), subscriptions - 4); // window 2 unsubscribed
}

INSTANTIATE_TEST_SUITE_P(WindowRegistry, FocusedWindowRemoved,
                         ::testing::Values(FocusAfterRemoval{std::nullopt, std::nullopt},
                                           FocusAfterRemoval{3, 3}, FocusAfterRemoval{9, std::nullopt}));

TEST_F(WindowRegistryTest, AConfirmedEmptyDiscoveryIsAnEmptyHit) {
    t.desktop->addWindow(1, pid, 11, "One");
    t.desktop->setFocusedWindow(pid, 1);
    trackEditor();
    unlist(1);
    registry->scheduleReconcile(pid, 350);
    settle();
    // A confirmed empty listing empties the copy, leaving an empty list rather than nullopt, and
    // clears focus. Only the application's own subscriptions remain.
    EXPECT_EQ(ids(), Ids{});
    EXPECT_EQ(registry->focusedWindowId(pid), std::nullopt);
    EXPECT_EQ(t.desktop->subscriptionCount(pid), AppWindowObserver::appNotifications.size());
}

struct TitleMerge {
    std::optional<std::string> serverTitleLater;
    std::string expected;
    friend std::ostream& operator<<(std::ostream& os, const TitleMerge& c) {
        return os << "server title later " << c.serverTitleLater.value_or("none");
    }
};
class DiscoveredTitle : public test::RegistryTest, public ::testing::WithParamInterface<TitleMerge> {};

TEST_P(DiscoveredTitle, ReplacesTheKnownTitleOnlyWhenItHasOne) {
    sim::SimWindow untitled; // no title anywhere, but large enough to be listed
    untitled.number = 4;
    untitled.pid = pid;
    untitled.space = 11;
    t.desktop->addWindow(untitled);
    trackEditor();
    ASSERT_EQ(ids(), Ids{4});
    registry->titleChanged(pid, 4, "Named");
    // Window 4's title so far comes only from titleChanged. A later discovery replaces it only if
    // the server then has one: none keeps "Named", "Fresh" replaces it.
    t.desktop->updateWindow(4, [](sim::SimWindow& w) { w.serverTitle = GetParam().serverTitleLater; });
    registry->scheduleReconcile(pid, 350);
    settle();
    EXPECT_EQ(title(4), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(WindowRegistry, DiscoveredTitle,
                         ::testing::Values(TitleMerge{std::nullopt, "Named"}, TitleMerge{"Fresh", "Fresh"}));

TEST_F(WindowRegistryTest, AChangedElementMovesTheSubscription) {
    t.desktop->addWindow(1, pid, 11, "One");
    t.desktop->addWindow(2, pid, 11, "Two");
    trackEditor();
    size_t subscriptions = t.desktop->subscriptionCount(pid);
    // A new generation gives window 1 a new element.
    t.desktop->updateWindow(1, [](sim::SimWindow& w) { w.generation = 1; }); // the application made a new one
    registry->scheduleReconcile(pid, 350);
    settle();
    auto windows = registry->windows(pid, false);
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->front().cachedElement, SimDesktop::windowElement(pid, 1, 1));
    // The count is unchanged because the old element's subscriptions went as the new ones came.
    EXPECT_EQ(t.desktop->subscriptionCount(pid), subscriptions);
    t.desktop->removeWindow(1); // destroyed notice on the new element
    t.rt->runDue();
    // Window 1 leaves on the notice from its new element, which shows the registry now listens
    // there.
    EXPECT_EQ(ids(), Ids{2});
}

TEST_F(WindowRegistryTest, FocusOrdersMostRecentFirstThenTheRestByNumber) {
    for (uint32_t wid : {9u, 7u, 5u, 3u})
        t.desktop->addWindow(wid, pid, 11, "W");
    trackEditor();
    for (uint32_t wid : {7u, 3u, 7u})
        notifyApp("AXFocusedWindowChanged", wid);
    t.rt->runDue();
    EXPECT_EQ(ids(), (Ids{7, 3, 5, 9}));
    EXPECT_EQ(registry->focusedWindowId(pid), 7u);
    registry->focusChanged(pid, 42); // not held: ignored
    EXPECT_EQ(registry->focusedWindowId(pid), 7u);
}

// A discovery reads the focused window when it begins; a focus change heard while it runs (the
// user clicked, or a switch landed) is newer and stays, whether or not the discovery saw it too.
TEST_F(WindowRegistryTest, AFocusChangeHeardWhileADiscoveryRunsOutlivesWhatItRead) {
    for (uint32_t wid : {1u, 2u})
        t.desktop->addWindow(wid, pid, 11, "W");
    t.desktop->setFocusedWindow(pid, 1);
    trackEditor();
    ASSERT_EQ(registry->focusedWindowId(pid), 1u);
    // Two passes toggle focus between windows 1 and 2. In the first, the application changes focus
    // after the discovery has read it. In the second, it changes before, so the discovery itself
    // reads the new window.
    for (bool seenByTheDiscovery : {false, true}) {
        SCOPED_TRACE(seenByTheDiscovery ? "the discovery saw it too" : "the discovery read it before");
        const uint32_t from = *registry->focusedWindowId(pid), to = from == 1 ? 2 : 1;
        registry->scheduleReconcile(pid, 350);
        ASSERT_TRUE(t.rt->runNext("main")); // the debounced run: the discovery is now in flight
        if (seenByTheDiscovery)
            t.desktop->setFocusedWindow(pid, to);
        ASSERT_TRUE(t.rt->runNext(WindowRegistry::queueLabel));
        t.desktop->setFocusedWindow(pid, to);
        // focusChanged is heard between the discovery and its merge, which is the ordering under
        // test.
        registry->focusChanged(pid, to);
        ASSERT_TRUE(t.rt->runNext("main")); // its merge
        EXPECT_EQ(registry->focusedWindowId(pid), to);
        settle();
        EXPECT_EQ(registry->focusedWindowId(pid), to) << "and the next discovery reads it";
    }
}

// Whoever orders windows by use hears every focus change of a tracked application, also of a
// window newer than the last discovery; untracked applications stay unheard.
TEST_F(WindowRegistryTest, FocusChangesAreToldToTheirListeners) {
    t.desktop->addWindow(3, pid, 11, "W");
    trackEditor();
    std::vector<std::pair<int32_t, uint32_t>> told;
    // The returned connection keeps the listener until it is disconnected below.
    auto listening = registry->observeFocus([&](int32_t p, uint32_t w) { told.emplace_back(p, w); });
    notifyApp("AXFocusedWindowChanged", 3);
    t.rt->runDue();
    // Window 42 is not in the copy, yet the listener still hears it. Process pid+1 is not tracked,
    // so nothing is told for it.
    registry->focusChanged(pid, 42);
    registry->focusChanged(pid + 1, 5);
    EXPECT_EQ(told, (std::vector<std::pair<int32_t, uint32_t>>{{pid, 3}, {pid, 42}}));
    listening.disconnect();
    registry->focusChanged(pid, 3);
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(WindowRegistryTest, TitleAndMinimizeNoticesUpdateTheCopyWithoutADiscovery) {
    t.desktop->addWindow(1, pid, 11, "One");
    t.desktop->addWindow(2, pid, 11, "Two");
    trackEditor();
    int before = discoveries();

    // AXTitleChanged reads the window's accessibility title afresh.
    t.desktop->updateWindow(1, [](sim::SimWindow& w) { w.axTitle = "Renamed"; });
    notifyWindow("AXTitleChanged", 1);
    t.rt->runDue();
    EXPECT_EQ(title(1), "Renamed");
    t.desktop->updateWindow(1, [](sim::SimWindow& w) { w.axTitle = ""; });
    notifyWindow("AXTitleChanged", 1);
    t.rt->runDue();
    EXPECT_EQ(title(1), "Renamed"); // an empty title is no title

    notifyWindow("AXWindowMiniaturized", 2);
    t.rt->runDue();
    // A miniaturized window drops out of the default view but stays when minimized windows are
    // asked for.
    EXPECT_EQ(ids(pid, false), Ids{1});
    EXPECT_EQ(ids(pid, true), (Ids{1, 2}));
    notifyWindow("AXWindowDeminiaturized", 2);
    t.rt->runDue();
    EXPECT_EQ(ids(pid, false), (Ids{1, 2}));

    registry->minimizedChanged(pid, 42, true); // not held: ignored
    EXPECT_EQ(ids(pid, true), (Ids{1, 2}));
    settle();
    // None of these notices caused a discovery, not even after settle.
    EXPECT_EQ(discoveries(), before);
}

TEST_F(WindowRegistryTest, FocusFromAnElementWithoutAWindowNumberIsIgnored) {
    t.desktop->addWindow(0, pid, 11, "Numberless");
    t.desktop->addWindow(1, pid, 11, "One");
    trackEditor();
    ASSERT_EQ(ids(), (Ids{0, 1}));
    notifyApp("AXFocusedWindowChanged", 1);
    // Focus notices come for window 1, then for window 0. The second is ignored because its
    // element has no window number, so 1 stays focused and first, and 0 follows.
    notifyApp("AXFocusedWindowChanged", 0);
    t.rt->runDue();
    EXPECT_EQ(registry->focusedWindowId(pid), 1u);
    EXPECT_EQ(ids(), (Ids{1, 0}));
}

class ReconcilingNotice : public test::RegistryTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReconcilingNotice, AsksForADebouncedDiscoveryWithTheEventBudget) {
    t.desktop->addWindow(1, pid, 11, "One");
    addUnreachableWindow(2);
    trackEditor();
    t.desktop->addWindow(3, pid, 11, "Three");
    auto attempts = t.desktop->tokenAttempts();
    std::string notice = GetParam();
    // The close button is no window the registry holds, so this destroyed notice asks for a
    // discovery instead of removing anything.
    if (notice == "AXUIElementDestroyed") // about an element no window subscription holds (a sheet)
        t.desktop->notify(SimDesktop::windowElement(pid, 1), notice, SimDesktop::closeButtonElement(pid, 1));
    else
        notifyApp(notice, 3);
    // Delivers the notice; the debounce then waits 150 ms.
    t.rt->runDue();
    t.rt->advance(millis(149));
    // The unreachable window 2 stays listed although it has no element.
    EXPECT_EQ(ids(), (Ids{1, 2}));
    t.rt->advance(millis(1));
    EXPECT_EQ(ids(), (Ids{1, 2, 3}));
    // About 350 attempts: the discovery spends the event budget on the unreachable window.
    EXPECT_NEAR(double(t.desktop->tokenAttempts() - attempts), 350, 5);
}

INSTANTIATE_TEST_SUITE_P(WindowRegistry, ReconcilingNotice,
                         ::testing::Values("AXWindowCreated", "AXApplicationActivated",
                                           "AXUIElementDestroyed"));

// A destroyed window leaves at once, and whoever shows windows hears it (untracked applications
// stay unheard); a look follows.
TEST_F(WindowRegistryTest, ADestroyedWindowLeavesAtOnceAndALookFollows) {
    t.desktop->addWindow(1, pid, 11, "One");
    t.desktop->addWindow(2, pid, 11, "Two");
    t.desktop->setFocusedWindow(pid, 2);
    trackEditor();
    ASSERT_TRUE(t.elements->cachedElement(2));
    int before = discoveries();
    std::vector<std::pair<int32_t, uint32_t>> told;
    auto listening = registry->observeRemoval([&](int32_t p, uint32_t w) { told.emplace_back(p, w); });

    t.desktop->removeWindow(2);
    // Removal happens on the notice itself, before any discovery.
    t.rt->runDue();
    registry->windowRemoved(pid + 1, 5);
    // Only the tracked process's removal is told; the call for pid+1 is ignored.
    EXPECT_EQ(told, (std::vector<std::pair<int32_t, uint32_t>>{{pid, 2}}));
    EXPECT_EQ(ids(), Ids{1});
    EXPECT_EQ(registry->focusedWindowId(pid), std::nullopt);
    EXPECT_FALSE(t.elements->cachedElement(2));
    // Left are the application's three subscriptions and window 1's four; window 2's were dropped.
    EXPECT_EQ(t.desktop->subscriptionCount(pid), 3u + 4u);
    t.rt->advance(millis(150));
    // A discovery follows 150 ms after the removal.
    EXPECT_EQ(discoveries(), before + 1);
}

TEST_F(WindowRegistryTest, LaunchesAreTrackedWhateverTheirPolicyAndTerminationsUntracked) {
    t.desktop->addProcess(300, "com.example.tool", "Tool").policy = platform::ActivationPolicy::Accessory;
    t.desktop->addWindow(1, pid, 11, "One");
    registry->start();
    registry->setTrackedBundleIds({editor, "com.example.tool"});
    settle();
    // Process 300 was already running when tracking began and, being an Accessory application, is
    // not tracked.
    EXPECT_EQ(ids(300), std::nullopt); // an accessory application found running is left alone

    t.desktop->addProcess(301, "com.example.tool", "Tool").policy = platform::ActivationPolicy::Accessory;
    t.desktop->addProcess(302, "com.example.unbound", "Unbound");
    t.desktop->addWindow(5, 301, 11, "Palette");
    settle();
    // Process 301, launched later, is tracked despite its Accessory policy, while 302's bundle id
    // is not in the set.
    EXPECT_EQ(ids(301), Ids{5});
    EXPECT_EQ(ids(302), std::nullopt);

    t.desktop->exitProcess(pid);
    settle();
    // The exit untracks the editor: the copy is gone, its subscriptions are dropped and the
    // untrack is logged.
    EXPECT_EQ(ids(), std::nullopt);
    EXPECT_EQ(t.desktop->subscriptionCount(pid), 0u);
    EXPECT_TRUE(log->contains("registry", "untrack com.example.editor pid=100"));
}

TEST_F(WindowRegistryTest, NothingIsTrackedBeforeStartNorUntilTheSetIsGivenAgain) {
    t.desktop->addWindow(1, pid, 11, "One");
    // A set given before start is not kept: starting afterwards tracks nothing until the set is
    // given again.
    registry->setTrackedBundleIds({editor});
    settle();
    EXPECT_EQ(ids(), std::nullopt);
    registry->start();
    // A second start changes nothing and is not logged again.
    registry->start();
    settle();
    EXPECT_EQ(ids(), std::nullopt);
    registry->setTrackedBundleIds({editor});
    settle();
    EXPECT_EQ(ids(), Ids{1});
    auto lines = log->messages("registry");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "started"), 1);
}

TEST_F(WindowRegistryTest, UntrackingForgetsElementsAndManualAccessibilityUntilTrackedAgain) {
    t.desktop->addWindow(1, pid, 11, "One");
    trackEditor();
    EXPECT_EQ(manualAccessibilityCount(t.desktop->journal()), 1);
    ASSERT_TRUE(t.elements->cachedElement(1));

    // Untracking takes effect at once, without waiting on the runtime.
    registry->setTrackedBundleIds({});
    EXPECT_FALSE(t.elements->cachedElement(1));
    EXPECT_EQ(ids(), std::nullopt);
    EXPECT_EQ(t.desktop->subscriptionCount(pid), 0u);

    registry->setTrackedBundleIds({editor});
    settle();
    // Tracking again switches manual accessibility on a second time, since untracking forgot it.
    EXPECT_EQ(manualAccessibilityCount(t.desktop->journal()), 2);
    EXPECT_TRUE(t.elements->cachedElement(1));
}

TEST_F(WindowRegistryTest, WithoutAnObserverTheApplicationIsKeptByDiscoveriesAlone) {
    t.desktop->addWindow(1, pid, 11, "One");
    t.desktop->injectFailure("createObserver");
    trackEditor();
    // When creating the observer fails, tracking logs observer=false. The copy is then kept from
    // discoveries alone, with no subscriptions.
    EXPECT_TRUE(log->contains("registry", trackLine(false)));
    EXPECT_EQ(ids(), Ids{1});
    EXPECT_EQ(t.desktop->subscriptionCount(pid), 0u);
}
