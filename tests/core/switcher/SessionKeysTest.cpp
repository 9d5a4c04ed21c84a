/*
 * Checks how keys pressed during a switcher session are classified and what a live session does
 * with them. The Classify test calls SessionKeys::classify and SessionKeys::action directly over a
 * table of characters, key codes, modifier flags and chord settings. The other tests drive a
 * SwitcherTestDesktop through press, key, release and settle, then read the controller's phase,
 * rows, selection and the windows activated. Most start through startShown, so the overlay is
 * already presented and the session is switching before the first session key arrives.
 */
#include "core/switcher/SessionKeys.h"
#include "core/switcher/SwitcherTestDesktop.h"

#include <gtest/gtest.h>

using namespace ovrik;
using Phase = SwitcherController::Phase;
using sim::SimWindow;
using test::SwitcherTestDesktop;

TEST(SessionKeys, Classify) {
    // Most cases use the chord option alone; shift is OR-ed into the flags to test reversing.
    const uint64_t shift = SessionKeys::shiftFlag, option = 0x80000;
    // Close is given as "W" to show that matching ignores case, and quit as "qq" to show that an
    // action of two characters never matches.
    HUDActions actions{"W", "m", "qq"};
    struct Case {
        const char* name;
        std::optional<std::string> character;
        int64_t keyCode;
        uint64_t flags;
        int64_t trigger;
        uint64_t chord;
        bool reverseWithShift;
        SessionKey expected;
    };
    // Tab and down go forward and up goes back, while left and right arrows are none. Shift
    // reverses the chord's own key only when the chord lacks shift and reverseWithShift is on. Tab
    // stays forward even when it is the trigger and shift is held.
    const std::vector<Case> cases{
        {"escape", std::nullopt, 53, option, 17, option, true, SessionKey::cancel},
        {"tab", "\t", 48, option, 17, option, true, SessionKey::forward},
        {"down", std::nullopt, 125, option, 17, option, true, SessionKey::forward},
        {"up", std::nullopt, 126, option, 17, option, true, SessionKey::backward},
        {"tab as the chord's key, shift held: still forward", "\t", 48, option | shift, 48, option, true,
         SessionKey::forward},
        {"chord's key", "t", 17, option, 17, option, true, SessionKey::forward},
        {"chord's key with shift added", "t", 17, option | shift, 17, option, true, SessionKey::backward},
        {"chord that holds shift itself", "t", 17, option | shift, 17, option | shift, true,
         SessionKey::forward},
        {"reversing switched off", "t", 17, option | shift, 17, option, false, SessionKey::forward},
        {"return", "\r", 36, option, 17, option, true, SessionKey::commit},
        {"close set as an upper-case letter", "w", 13, option, 17, option, true, SessionKey::close},
        {"minimize", "m", 46, option, 17, option, true, SessionKey::minimize},
        {"an action of two characters never matches", "q", 12, option, 17, option, true, SessionKey::none},
        {"unmatched letter", "x", 7, option, 17, option, true, SessionKey::none},
        {"left arrow", std::nullopt, 123, option, 17, option, true, SessionKey::none},
        {"right arrow", std::nullopt, 124, option, 17, option, true, SessionKey::none},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The context carries the trigger key code, the chord's flags, the reverse switch and the
        // configured actions, which is all classify needs besides the key itself.
        SessionKeys::Context context{c.trigger, c.chord, c.reverseWithShift, actions};
        EXPECT_EQ(SessionKeys::classify(c.character, c.keyCode, c.flags, context), c.expected);
    }
    // With every action set to "q", close is checked before minimize and quit, so close wins.
    EXPECT_EQ(SessionKeys::action("q", HUDActions{"q", "q", "q"}), SessionKey::close); // the first match wins
    // An upper-case "Q" configured for quit still matches a typed "q".
    EXPECT_EQ(SessionKeys::action("q", HUDActions{std::nullopt, std::nullopt, "Q"}), SessionKey::quit);
}

namespace {
// A live session of the editor's windows 1..n with the overlay shown at once.
void startShown(SwitcherTestDesktop& t, uint32_t windows, const std::function<void(SimWindow&)>& shape = {}) {
    t.addWindows(windows, shape);
    // A zero delay presents the overlay together with the resolved windows, so settle leaves the
    // session switching with a panel.
    t.setOptions([&](Options& o) { o.hudDisplayDelayMs = 0; });
    t.press();
    t.settle();
    ASSERT_EQ(t.controller->phase(), Phase::switching);
}
} // namespace

TEST(SwitcherSessionKeys, CyclingWrapsAround) {
    SwitcherTestDesktop t;
    startShown(t, 5);
    // Four tabs over five rows move the selection from 0 to 4. The fifth wraps it to 0, and up
    // from 0 wraps it back to 4.
    for (int i = 0; i < 4; ++i)
        t.key(48);
    EXPECT_EQ(t.controller->viewModel()->selection(), 4);
    t.key(48);
    EXPECT_EQ(t.controller->viewModel()->selection(), 0);
    t.key(126);
    EXPECT_EQ(t.controller->viewModel()->selection(), 4);
    EXPECT_EQ(t.overlays->springs.back(), (SelectionSpring{0.18, 1.0, 0}));
    // Left, right and an unmatched "x" are none, so the selection stays at 4.
    for (int64_t code : {123, 124, 7})
        t.key(code, code == 7 ? std::optional<std::string>("x") : std::nullopt);
    EXPECT_EQ(t.controller->viewModel()->selection(), 4);
    t.release();
    t.settle();
    // Row 4 holds window 5, which is what the release brings forward.
    EXPECT_EQ(t.activated(), std::vector<uint32_t>{5});
}

TEST(SwitcherSessionKeys, KeysWhileResolvingAreSwallowed) {
    SwitcherTestDesktop t;
    t.addWindows(3);
    t.setOptions([&](Options& o) { o.hudDisplayDelayMs = 0; });
    t.press();
    // The press has not been settled, so the session is still resolving; the tab and return are
    // swallowed and the selection later starts at 0.
    t.key(48);
    t.key(36, "\r");
    EXPECT_EQ(t.controller->phase(), Phase::resolving);
    t.settle();
    EXPECT_EQ(t.controller->viewModel()->selection(), 0);
}

TEST(SwitcherSessionKeys, FirstCycleDuringTheDelayShowsTheOverlayOnTheMovedRow) {
    for (bool releaseFirst : {false, true}) {
        SCOPED_TRACE(releaseFirst ? "released before the next turn" : "held");
        SwitcherTestDesktop t;
        t.addWindows(3);
        t.press();
        // With the default delay, one round of due work resolves the windows but leaves the
        // presentation waiting, so the phase is pending.
        t.rt->runDue();
        ASSERT_EQ(t.controller->phase(), Phase::pending);
        // Key 17 is the chord's own key, so this is a forward cycle. It moves the session to
        // switching without a panel yet.
        t.key(17, "t");
        EXPECT_EQ(t.controller->phase(), Phase::switching);
        EXPECT_EQ(t.overlays->panels, 0);
        if (releaseFirst)
            t.release();
        t.rt->runDue();
        // Released before the next turn, the session commits to row 1 (window 2) and no panel is
        // ever made. Held, the deferred presentation shows row 1.
        if (releaseFirst) {
            EXPECT_EQ(t.overlays->panels, 0);
            t.settle();
            EXPECT_EQ(t.activated(), std::vector<uint32_t>{2});
        } else {
            EXPECT_EQ(t.overlays->presentedSelections, std::vector<int64_t>{1});
            t.rt->advanceSeconds(1); // the cancelled delayed presentation never fires
            EXPECT_EQ(t.overlays->panels, 1);
        }
    }
}

TEST(SwitcherSessionKeys, ReturnActivatesTheSelectedWindowAndEndsTheSession) {
    SwitcherTestDesktop t;
    startShown(t, 3);
    // Down selects row 1, window 2, and return commits it at once: the phase is idle and the panel
    // is torn down before the chord is released.
    t.key(125);
    t.key(36, "\r");
    EXPECT_EQ(t.controller->phase(), Phase::idle);
    EXPECT_FALSE(t.controller->hasPanel());
    t.release(); // the chord's modifiers come up afterwards: nothing more
    t.settle();
    EXPECT_EQ(t.activated(), std::vector<uint32_t>{2});
    EXPECT_EQ(t.overlays->events, (std::vector<std::string>{"present 1", "teardown 1"}));
}

TEST(SwitcherSessionKeys, CloseAndMinimizeRescanKeepingTheRow) {
    struct Case {
        const char* name;
        std::string key;
        bool includeMinimized;
        uint32_t windows;
        int downs; // selection before the action
        std::vector<uint32_t> rows;
        int64_t selection;
        Phase phase;
    };
    // Close with row 1 selected over windows 1, 2, 3 leaves rows 1, 3, and the selection stays 1,
    // now window 3. Closing row 2 clamps the selection to the new last row, 1. With minimised
    // windows included, the minimised window keeps its row and stays selected.
    const std::vector<Case> cases{
        {"close: the window below takes the row", "w", true, 3, 1, {1, 3}, 1, Phase::switching},
        {"close the last row: the new last row", "w", true, 3, 2, {1, 2}, 1, Phase::switching},
        {"close the only window: the session ends", "w", true, 1, 0, {1}, 0, Phase::idle},
        {"minimise, minimised left out: row kept", "m", false, 3, 1, {1, 3}, 1, Phase::switching},
        {"minimise, minimised included: stays selected", "m", true, 3, 1, {1, 2, 3}, 1, Phase::switching},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        t.setOptions([&](Options& o) {
            o.actions = {"W", "m", std::nullopt};
            o.includeMinimizedWindows = c.includeMinimized;
            o.alwaysShowSwitcher = true;
        });
        startShown(t, c.windows);
        for (int i = 0; i < c.downs; ++i)
            t.key(125);
        // Key 13 with "w" closes and key 46 with "m" minimizes. Each queues exactly one rescan on
        // the scan queue.
        t.key(c.key == "w" ? 13 : 46, c.key);
        EXPECT_EQ(t.rt->pendingCount(SwitcherController::scanQueueLabel), 1u);
        t.settle();
        EXPECT_EQ(t.controller->phase(), c.phase);
        EXPECT_EQ(t.rows(), c.rows);
        EXPECT_EQ(t.controller->viewModel()->selection(), c.selection);
        EXPECT_TRUE(t.activated().empty());
    }
}

// The chord let go right after a close or a minimise, before the listing after it came in (a
// client takes its time, the machine is busy): what the listing will show is brought forward,
// never the window sent away. Once the listing is in, it is what counts.
TEST(SwitcherSessionKeys, LetGoBeforeTheListingAfterAnActionBringsForwardWhatTakesTheRow) {
    struct Case {
        const char* name;
        std::string key;
        bool includeMinimized;
        uint32_t windows;
        int downs; // selection before the action
        bool listingFirst;
        bool closeButton;
        std::vector<uint32_t> activated;
    };
    const std::vector<Case> cases{
        {"close: the window below", "w", false, 3, 0, false, true, {2}},
        {"close the last row: the row above", "w", false, 3, 2, false, true, {2}},
        {"close the only window: nothing", "w", false, 1, 0, false, true, {}},
        {"minimise, minimised left out: the window below", "m", false, 3, 1, false, true, {3}},
        {"minimise, minimised included: itself", "m", true, 3, 1, false, true, {2}},
        {"close after the listing came in: the window below", "w", false, 3, 0, true, true, {2}},
        {"a close that did not take, listed again: itself", "w", false, 3, 0, true, false, {1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        t.setOptions([&](Options& o) {
            // Close is set in lower case here, unlike the previous test.
            o.actions = {"w", "m", std::nullopt};
            o.includeMinimizedWindows = c.includeMinimized;
            o.alwaysShowSwitcher = true;
        });
        // Window 1 lacks a close button only when closeButton is false. Its close then does not
        // take, and the listing keeps it.
        startShown(t, c.windows, [&](SimWindow& w) { w.hasCloseButton = c.closeButton || w.number != 1; });
        for (int i = 0; i < c.downs; ++i)
            t.key(125);
        // Clearing the journal before the action leaves only what the release brings forward to be
        // checked.
        t.desktop->clearJournal();
        t.key(c.key == "w" ? 13 : 46, c.key);
        // With listingFirst the rescan is settled before the release, so the listing decides which
        // window is activated.
        if (c.listingFirst)
            t.settle();
        t.release();
        t.settle();
        EXPECT_EQ(t.controller->phase(), Phase::idle);
        EXPECT_EQ(t.activated(), c.activated);
    }
}

// A window the window system reports gone while the overlay shows it leaves its row as a listing
// would have it leave, also one the listing after the close key still showed (its client went
// later): the chord let go never brings forward a window that is no more.
TEST(SwitcherSessionKeys, AWindowReportedGoneLeavesTheLiveSession) {
    struct Case {
        const char* name;
        uint32_t windows;
        int downs;
        bool closeKeyFirst; // window 1 has no close button: the listing keeps it
        uint32_t gone;
        std::vector<uint32_t> rows;
        int64_t selection;
        std::vector<uint32_t> activated;
    };
    const std::vector<Case> cases{
        {"the selected window: the one below takes its row", 3, 0, false, 1, {2, 3}, 0, {2}},
        {"the last row, selected: the new last row", 3, 2, false, 3, {1, 2}, 1, {2}},
        {"a window above the selection: its window stays selected", 3, 2, false, 1, {2, 3}, 1, {3}},
        {"a window the session does not list: nothing changes", 3, 0, false, 9, {1, 2, 3}, 0, {1}},
        {"the only window: the session ends", 1, 0, false, 1, {1}, 0, {}},
        {"after a close key whose listing still showed it", 3, 0, true, 1, {2, 3}, 0, {2}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        t.setOptions([&](Options& o) {
            o.actions.closeWindow = "w";
            o.alwaysShowSwitcher = true;
        });
        // Window 1 has no close button, so a close key on it leaves it in the listing until the
        // removal report arrives.
        startShown(t, c.windows, [](SimWindow& w) { w.hasCloseButton = w.number != 1; });
        for (int i = 0; i < c.downs; ++i)
            t.key(125);
        if (c.closeKeyFirst) {
            t.key(13, "w");
            t.settle();
            ASSERT_EQ(t.rows(), (std::vector<uint32_t>{1, 2, 3}));
        }
        // Window 9 is never on the desktop; only the registry's report names it.
        if (t.desktop->window(c.gone))
            t.desktop->removeWindow(c.gone);
        // The removal report updates the rows and selection at once, with no settle. In the case
        // where window 3 is selected at row 2, removing window 1 gives rows 2, 3 with selection 1,
        // still window 3.
        t.registry->reportRemoval(t.pid, c.gone);
        EXPECT_EQ(t.rows(), c.rows);
        EXPECT_EQ(t.controller->viewModel()->selection(), c.selection);
        t.desktop->clearJournal();
        t.release();
        t.settle();
        EXPECT_EQ(t.activated(), c.activated);
    }
}

TEST(SwitcherSessionKeys, ActionDuringTheDelayPresentsTheRefreshedList) {
    SwitcherTestDesktop t;
    t.setOptions([&](Options& o) { o.actions.closeWindow = "w"; });
    t.addWindows(3);
    t.press();
    t.rt->runDue();
    ASSERT_EQ(t.controller->phase(), Phase::pending);
    // A close key during the pending delay triggers a rescan. The presentation that follows shows
    // only windows 2 and 3, in a single panel.
    t.key(13, "w");
    t.rt->runDue();
    EXPECT_EQ(t.controller->phase(), Phase::switching);
    EXPECT_EQ(t.rows(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(t.overlays->panels, 1);
}

TEST(SwitcherSessionKeys, RefreshForAnEndedSessionIsDropped) {
    SwitcherTestDesktop t;
    t.setOptions([&](Options& o) { o.actions.closeWindow = "w"; });
    startShown(t, 3);
    t.key(13, "w");
    // The rescan for the first session is still queued when escape ends it and a second press
    // starts generation 2. The rows come from the new session's scan, which no longer sees the
    // closed window 1.
    t.key(53); // Escape before the re-scan returns
    t.press(); // and a new session
    t.settle();
    EXPECT_EQ(t.controller->sessionGeneration(), 2);
    EXPECT_EQ(t.rows(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(t.controller->phase(), Phase::switching);
}

TEST(SwitcherSessionKeys, QuitAsksTheApplicationAndFadesOut) {
    SwitcherTestDesktop t;
    t.setOptions([&](Options& o) { o.actions.quitApp = "q"; });
    startShown(t, 3);
    // Quit ends the session at once. The overlay is dismissed, not torn down, and the
    // application's process is asked to terminate with nothing activated.
    t.key(12, "q");
    EXPECT_EQ(t.controller->phase(), Phase::idle);
    t.settle();
    EXPECT_TRUE(t.journalHas("terminate pid=100"));
    EXPECT_EQ(t.overlays->events, (std::vector<std::string>{"present 1", "dismiss 1"}));
    EXPECT_TRUE(t.activated().empty());
}

TEST(SwitcherSessionKeys, AnnouncementForAssistiveTechnologies) {
    struct Case {
        const char* name;
        bool assistive;
        int64_t delayMs;
        std::vector<std::string> announced; // after the first key, then after the second
    };
    // Window 3 has every title cleared, so it is announced as Untitled. Each announcement gives
    // the row's position out of seven windows.
    const std::string second = "announce W2, 2 of 7 @90 1", third = "announce Untitled, 3 of 7 @90 1";
    const std::vector<Case> cases{
        {"listening, overlay shown", true, 0, {second, "|", third}},
        {"not listening", false, 0, {"|"}},
        {"listening, first key while pending: no panel yet", true, 200, {"|", third}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        t.overlays->assistive = c.assistive;
        t.addWindows(7);
        // All three title sources are reset, so nothing is left to name the window.
        t.desktop->updateWindow(3, [](sim::SimWindow& w) {
            w.serverTitle.reset();
            w.propertyTitle.reset();
            w.axTitle.reset();
        });
        t.setOptions([&](Options& o) { o.hudDisplayDelayMs = c.delayMs; });
        t.press();
        t.rt->runDue();
        t.key(48);
        // The "|" marker splits the events into those after the first key and those after the
        // second.
        t.overlays->events.push_back("|");
        // With a 200 ms delay the first key comes while pending, with no panel, so it is not
        // announced; this run presents the overlay before the second key.
        t.rt->runDue(); // the deferred presentation, when the key came during the delay
        t.key(48);
        std::vector<std::string> announced;
        for (auto& e : t.overlays->events)
            if (e.starts_with("announce") || e == "|")
                announced.push_back(e);
        EXPECT_EQ(announced, c.announced);
    }
}
