/*
 * Checks the window activator against a simulated desktop whose journal records each call made to
 * it, so each test compares the calls and their order with what it expects. Activations are queued
 * and run only when the test lets queued work run, one at a time in call order. An activation on
 * another desktop switches first and moves the pointer 350 milliseconds later, and directFocus
 * tries its raise twice, about 250 milliseconds apart, when the desktop does not follow. Injected
 * failures and the log show how a missing process or element is handled.
 */
#include "core/spaces/SpacesTestDesktop.h"

#include <gtest/gtest.h>

using namespace ovrik;
using sim::SimDesktop;
using sim::SimWindow;

namespace {
// The calls that bring window 5 of process 100 forward on the current desktop, in order; tests
// that expect more calls prepend or insert their own steps into a copy.
const std::vector<std::string> kRaiseAndFocus{"front pid=100 wid=5 options=0x200",
                                              "record pid=100 wid=5 kind=0x01",
                                              "record pid=100 wid=5 kind=0x02",
                                              "action AXRaise wid=5",
                                              "set AXMain=true wid=5",
                                              "set AXFocused=true wid=5"};

// Takes the journal by value and drops every entry that starts with `prefix`, so the caller's
// journal is left as it was.
std::vector<std::string> without(std::vector<std::string> journal, const std::string& prefix) {
    std::erase_if(journal, [&](auto& e) { return e.starts_with(prefix); });
    return journal;
}
} // namespace

// Every byte not set below must stay zero, because the expected record starts value-initialised;
// the first argument has four distinct bytes, so the test sees where each one lands and in what
// order.
TEST(WindowActivator, MakeKeyRecordBytes) {
    auto record = WindowActivator::makeKeyWindowRecord(0x0A0B0C0D, 0x02);
    platform::EventRecord expected{};
    expected[0x04] = 0xF8;
    expected[0x08] = 0x02;
    for (size_t i = 0x20; i <= 0x2F; ++i)
        expected[i] = 0xFF;
    expected[0x3A] = 0x10;
    expected[0x3C] = 0x0D;
    expected[0x3D] = 0x0C;
    expected[0x3E] = 0x0B;
    expected[0x3F] = 0x0A;
    EXPECT_EQ(record, expected);
}

TEST(WindowActivator, SameDesktopCallOrder) {
    struct Case {
        const char* name;
        bool minimized;
        bool cached;
        std::vector<std::string> before;
    };
    // All three cases expect the same raise and focus calls. Only a minimized window adds its
    // restore in front of them, and an element found from the window list leaves no extra journal
    // entry.
    const std::vector<Case> cases{
        {"cached element", false, true, {}},
        {"minimized window is restored first", true, true, {"set AXMinimized=false wid=5"}},
        {"element from the window list", false, false, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SpacesTestDesktop t;
        t.desktop->addWindow(5, t.pid, 11, "Doc");
        t.desktop->updateWindow(5, [&](SimWindow& w) { w.minimized = c.minimized; });
        std::optional<platform::AXElement> element;
        if (c.cached)
            element = SimDesktop::windowElement(t.pid, 5);
        t.activator->activate(Window(5, t.pid, "Doc", std::nullopt, element), false, std::nullopt);
        // activate only queues its work, so the journal stays empty until the queued work is run.
        EXPECT_TRUE(t.desktop->journal().empty()); // nothing runs on the caller's thread
        t.rt->advanceUntilIdle();
        auto expected = c.before;
        expected.insert(expected.end(), kRaiseAndFocus.begin(), kRaiseAndFocus.end());
        EXPECT_EQ(t.desktop->journal(), expected);
        EXPECT_FALSE(t.desktop->window(5)->minimized);
        EXPECT_EQ(t.desktop->focusedWindow(t.pid), 5u);
    }
}

// An activation with none before it in the queue reads the server once, on the caller's thread,
// and its steps answer from that reading; one behind another, which may change the desktop
// before its turn, has its steps read the server afresh when they run.
TEST(WindowActivator, OnlyAnActivationWithNoneBeforeItCarriesItsReadingToItsSteps) {
    test::SpacesTestDesktop t;
    t.desktop->addWindow(5, t.pid, 11, "Doc");
    t.desktop->addWindow(6, t.pid, 11, "Notes");
    std::vector<std::string> readings;
    t.server->onReading = [&](const std::string& e) { readings.push_back(e); };
    t.activator->activate(Window(5, t.pid, "Doc", std::nullopt, std::nullopt), false, std::nullopt);
    t.activator->activate(Window(6, t.pid, "Notes", std::nullopt, std::nullopt), false, std::nullopt);
    // On the caller's thread only the first activation takes a reading (read 1); each of the two
    // calls adds its own hold entry.
    EXPECT_EQ(readings, (std::vector<std::string>{"read 1", "hold 1", "hold new"}));
    t.rt->advanceUntilIdle();
    // Running the queue adds one more entry per activation: the first answers from reading 1, and
    // the second holds anew.
    EXPECT_EQ(readings, (std::vector<std::string>{"read 1", "hold 1", "hold new", "hold 1", "hold new"}));
    EXPECT_EQ(t.desktop->focusedWindow(t.pid), 6u);

    // Once the queue is empty again, the next one carries its reading.
    readings.clear();
    t.activator->activate(Window(5, t.pid, "Doc", std::nullopt, std::nullopt), false, std::nullopt);
    t.rt->advanceUntilIdle();
    // The count has moved on to 2, and both entries after it reuse that reading.
    EXPECT_EQ(readings, (std::vector<std::string>{"read 2", "hold 2", "hold 2"}));
}

TEST(WindowActivator, StaleElementIsResolvedOnceAndTheNewOneFocused) {
    test::SpacesTestDesktop t;
    t.desktop->addWindow(5, t.pid, 11, "Doc");
    auto stale = SimDesktop::windowElement(t.pid, 5);
    t.desktop->updateWindow(5, [](SimWindow& w) { w.generation = 1; });
    t.activator->activate(Window(5, t.pid, "Doc", std::nullopt, stale), false, std::nullopt);
    t.rt->advanceUntilIdle();
    auto expected = kRaiseAndFocus;
    // The raise appears twice in a row, once through the stale element and once through the
    // element resolved in its place; every other call is as usual.
    expected.insert(expected.begin() + 4, "action AXRaise wid=5");
    EXPECT_EQ(t.desktop->journal(), expected);
    EXPECT_EQ(t.desktop->focusedWindow(t.pid), 5u); // only the fresh element could take the focus
}

TEST(WindowActivator, WithoutAProcessSerialOnlyTheApplicationIsActivated) {
    test::SpacesTestDesktop t;
    t.desktop->addWindow(5, t.pid, 11, "Doc");
    // With the process lookup failing, the only call in the journal is the application activation
    // for process 100, and the log marks the element as found and the serial as not.
    t.desktop->injectFailure("processForPid", -1);
    t.activator->activate(Window(5, t.pid, "Doc", std::nullopt, std::nullopt), false, std::nullopt);
    t.rt->advanceUntilIdle();
    EXPECT_EQ(t.desktop->journal(), (std::vector<std::string>{"activate pid=100"}));
    EXPECT_TRUE(t.log->contains(
        "activate", t.line("same-space wid=%u element=%{bool}d psnOk=%{bool}d", 5u, true, false)));
}

// The window manager restarted or was replaced during a session: the application number the
// session kept no longer names an application, while the window itself still says whose it is. The
// window comes forward, not nothing; also while the new number is not listed again yet.
TEST(WindowActivator, AWindowWhoseApplicationWasNumberedAnewIsStillBroughtForward) {
    for (const bool listedAgain : {true, false}) {
        SCOPED_TRACE(listedAgain);
        test::SpacesTestDesktop t;
        t.desktop->addWindow(5, t.pid, 11, "Doc");
        if (!listedAgain)
            t.desktop->injectFailure("processForPid", -1);
        // A process number that names no process (100 + 7 = 107); window 5 itself belongs to 100,
        // and the log must record the move from 107 to 100.
        const int32_t stale = t.pid + 7;
        t.activator->activate(Window(5, stale, "Doc", std::nullopt, std::nullopt), false, std::nullopt);
        t.rt->advanceUntilIdle();
        ASSERT_FALSE(t.desktop->journal().empty());
        // In both rounds the first call brings window 5 forward under its current process 100,
        // even when the process lookup is made to fail.
        EXPECT_EQ(t.desktop->journal().front(), "front pid=100 wid=5 options=0x200");
        EXPECT_TRUE(
            t.log->contains("activate", t.line("wid=%u moved from application %d to %d", 5u, stale, t.pid)));
    }
}

TEST(WindowActivator, FullScreenWindowElsewhereIsReachedBySwitchingOnly) {
    test::SpacesTestDesktop t;
    t.desktop->setSpaceType(13, 4);
    t.desktop->addWindow(5, t.pid, 13, "Movie");
    // The centre of these bounds, (720, 450), is where the pointer is warped.
    const platform::Rect bounds{0, 0, 1440, 900};
    t.activator->activate(Window(5, t.pid, "Movie", bounds, std::nullopt), true, std::nullopt);
    // A single queued step switches straight to space 13 with one gesture entry, and it makes no
    // raise or focus calls.
    ASSERT_TRUE(t.rt->runNext(WindowActivator::queueLabel));
    EXPECT_EQ(t.desktop->currentSpace(0), 13u);
    EXPECT_EQ(t.desktop->journal(), (std::vector<std::string>{"gestures n=2 sign=+"}));
    EXPECT_TRUE(t.log->contains("activate", "cross-space fullscreen target wid=5 space=13; swipe directly"));
    // The warp comes at the 350th millisecond and not one earlier.
    t.rt->advance(platform::millis(349));
    EXPECT_EQ(t.desktop->journal().size(), 1u);
    t.rt->advance(platform::millis(1));
    EXPECT_EQ(t.desktop->journal().back(), "warp 720,450");
}

TEST(WindowActivator, OtherDesktopSwitchesThenRaisesWithoutWaiting) {
    test::SpacesTestDesktop t;
    t.desktop->addProcess(200, "com.example.term", "Terminal");
    t.desktop->setFrontmost(200);
    t.desktop->addWindow(5, t.pid, 13, "Far");
    t.desktop->setPointer(platform::Point{10, 10});
    // Bounds at x 100, y 100, 400 wide and 200 tall have their centre at (100 + 200, 100 + 100) =
    // (300, 200), where the pointer lands.
    t.activator->activate(Window(5, t.pid, "Far", platform::Rect{100, 100, 400, 200}, std::nullopt), true,
                          std::nullopt);
    ASSERT_TRUE(t.rt->runNext(WindowActivator::queueLabel));
    EXPECT_EQ(t.desktop->currentSpace(0), 13u);
    auto expected = std::vector<std::string>{"gestures n=2 sign=+"};
    expected.insert(expected.end(), kRaiseAndFocus.begin(), kRaiseAndFocus.end());
    EXPECT_EQ(t.desktop->journal(), expected); // the origin is left alone when no wait was needed
    EXPECT_TRUE(t.log->contains("activate", "cross-space wid=5 targetSpace=13 display=display-main"));
    // The pointer stays at (10, 10) until the 350th millisecond.
    t.rt->advance(platform::millis(349));
    EXPECT_EQ(t.desktop->pointer(), (platform::Point{10, 10}));
    t.rt->advance(platform::millis(1));
    EXPECT_EQ(t.desktop->pointer(), (platform::Point{300, 200}));
}

TEST(WindowActivator, DirectFocusOutcomes) {
    struct Case {
        const char* name;
        bool desktopFollows;
        std::optional<int32_t> origin;
        bool result;
        int notCommittedLines;
        bool originRecorded;
    };
    // The result is whether the desktop followed the raise. When it does not, two "did not commit"
    // lines are logged, for attempts 0 and 1. The origin's entry is recorded only when the origin
    // is a process other than the window's own 100.
    const std::vector<Case> cases{
        {"the raise brings the desktop", true, 200, true, 0, true},
        {"the desktop never changes", false, 200, false, 2, true},
        {"origin is the window's own process", false, 100, false, 2, false},
        {"no origin", false, std::nullopt, false, 2, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SpacesTestDesktop t;
        t.desktop->addProcess(200, "com.example.term", "Terminal");
        t.desktop->addWindow(5, t.pid, 13, "Far");
        t.desktop->switching().raiseFollowsWindow = c.desktopFollows;
        auto start = t.rt->now();
        bool result = t.activator->directFocus(5, t.pid, SimDesktop::windowElement(t.pid, 5), 13,
                                               "display-main", c.origin);
        EXPECT_EQ(result, c.result);
        auto lines = t.log->messages("space");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](auto& l) { return l.find("did not commit") != std::string::npos; }),
                  c.notCommittedLines);
        if (c.notCommittedLines == 2) {
            EXPECT_EQ(lines[0], "directFocus raised (wid=5 wasCached=" + t.line("%{bool}d", true) +
                                    " attempt=0) but Space did not commit (target=13)");
            EXPECT_NE(lines[1].find("attempt=1"), std::string::npos);
            // Two waits of about 250 milliseconds each: at least 500 and under 540 milliseconds in
            // all.
            EXPECT_GE(t.elapsedMs(start), 2 * 250);
            EXPECT_LT(t.elapsedMs(start), 2 * 250 + 40);
        }
        auto journal = t.desktop->journal();
        // When recorded, the origin entry names space 11 and process 200 and must appear exactly
        // once.
        bool recorded = std::count(journal.begin(), journal.end(), "space-front space=11 pid=200") == 1;
        EXPECT_EQ(recorded, c.originRecorded);
        EXPECT_EQ(t.desktop->focusedWindow(t.pid) == 5u, c.result);
    }
}

TEST(WindowActivator, DirectFocusWithoutAnElementLetsTheCallerSwipe) {
    test::SpacesTestDesktop t;
    t.desktop->addWindow(5, t.pid, 13, "Far");
    // No element can be resolved and none is passed in, so directFocus spends its whole search
    // budget and then returns false without touching the desktop.
    t.desktop->updateWindow(5, [](SimWindow& w) { w.tokenReachable = false; });
    auto start = t.rt->now();
    EXPECT_FALSE(t.activator->directFocus(5, t.pid, std::nullopt, 13, "display-main", 200));
    EXPECT_GT(t.elapsedMs(start), 1000); // the full search budget
    EXPECT_TRUE(
        t.log->contains("space", "directFocus no element resolved (wid=5 pid=100); caller will swipe"));
    EXPECT_TRUE(t.desktop->journal().empty());
}

TEST(WindowActivator, PointerMovesOnlyWhenAskedAndAtOnceOnTheSameDesktop) {
    for (bool center : {false, true}) {
        SCOPED_TRACE(center);
        test::SpacesTestDesktop t;
        t.desktop->addWindow(5, t.pid, 11, "Doc");
        // Bounds at (0, 100), 200 × 100, have their centre at (100, 150).
        t.desktop->updateWindow(5, [](SimWindow& w) { w.bounds = {0, 100, 200, 100}; });
        t.activator->activate(Window(5, t.pid, "Doc", std::nullopt, std::nullopt), center, std::nullopt);
        ASSERT_TRUE(t.rt->runNext(WindowActivator::queueLabel));
        // runDue right after the first step already finds the warp due: on the same desktop there
        // is no 350-millisecond wait.
        t.rt->runDue();
        // With the set entries dropped, the last call left is either the raise or the warp.
        auto journal = without(t.desktop->journal(), "set ");
        bool warped = !journal.empty() && journal.back() == "warp 100,150"; // from the element's frame
        EXPECT_EQ(warped, center);
    }
}

TEST(WindowActivator, ActivationsRunOneAtATimeInCallOrder) {
    test::SpacesTestDesktop t;
    t.desktop->addWindow(5, t.pid, 11, "A");
    t.desktop->addWindow(6, t.pid, 11, "B");
    t.activator->activate(Window(5, t.pid, "A", std::nullopt, std::nullopt), false, std::nullopt);
    t.activator->activate(Window(6, t.pid, "B", std::nullopt, std::nullopt), false, std::nullopt);
    // Both activations are queued before either runs.
    EXPECT_EQ(t.rt->pendingCount(WindowActivator::queueLabel), 2u);
    t.rt->advanceUntilIdle();
    std::vector<std::string> fronts;
    for (auto& e : t.desktop->journal())
        if (e.starts_with("front "))
            fronts.push_back(e);
    // Window 5 comes forward before window 6, and the focus ends on the window of the later call.
    EXPECT_EQ(fronts, (std::vector<std::string>{"front pid=100 wid=5 options=0x200",
                                                "front pid=100 wid=6 options=0x200"}));
    EXPECT_EQ(t.desktop->focusedWindow(t.pid), 6u);
}
