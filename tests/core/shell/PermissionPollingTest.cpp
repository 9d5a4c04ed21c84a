/*
 * Drives PermissionPolling over a simulated runtime clock, accessibility service and desktop.
 * Recording doubles for the switching engine and the shell UI write each call into one shared
 * journal. A test grants or revokes the permission by flipping the simulated trust flag, and time
 * passes only through advanceSeconds or advance, so every poll, watchdog tick and deferred warm-up
 * fires at a known moment. Tests then read the journal, the tap's flags, and the polling object's
 * interval, timer and watchdog to check when the tap is armed, stopped and re-enabled, what is
 * logged, and what the settings panes hear.
 */
#include "core/shell/PermissionPolling.h"

#include "core/apps/SystemPermissions.h"
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimRuntime.h"

#include "ShellDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ovrik {
namespace {

using platform::seconds;

class PermissionPollingTest : public ::testing::Test {
protected:
    // Every test starts untrusted. The options passed are, in order: the permission source, the
    // switching services, the UI, the set of tracked ids, a status-item callback that journals
    // "statusItem", an empty slot, the shared desktop facts, and a query for whether the settings
    // window is shown. The last lambda captures this, so it reads settingsShown as it is at each
    // poll.
    void SetUp() override {
        ax->setTrusted(false);
        polling =
            PermissionPolling::create(*runtime, {permissions,
                                                 switching,
                                                 ui,
                                                 [] { return std::set<std::string>{"org.example.Editor"}; },
                                                 [this] { journal->push_back("statusItem"); },
                                                 {},
                                                 facts,
                                                 [this] { return settingsShown; }});
    }

    // Rebuilds every shared object and the polling instance, so each table row starts with nothing
    // left over from the previous row. The member initialisers below serve only the fixture's
    // first SetUp.
    void reset() {
        runtime = std::make_shared<sim::SimRuntime>();
        desktop = std::make_shared<sim::SimDesktop>(runtime);
        ax = std::make_shared<sim::SimAccessibility>(desktop);
        permissions = std::make_shared<SystemPermissions>(ax);
        journal = std::make_shared<test::Journal>();
        switching = std::make_shared<test::RecordingSwitching>(journal);
        ui = std::make_shared<test::RecordingShellUi>(journal);
        facts = std::make_shared<DesktopFacts>();
        settingsShown = false;
        SetUp();
    }

    // Counts journal entries equal to entry, over everything since the last clear.
    long count(const std::string& entry) const { return std::count(journal->begin(), journal->end(), entry); }
    // Going through recordingTap builds the engine if it has not been built, which journals
    // engine.build.
    test::RecordingTap& tap() { return switching->recordingTap(); }

    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(runtime);
    std::shared_ptr<sim::SimAccessibility> ax = std::make_shared<sim::SimAccessibility>(desktop);
    std::shared_ptr<SystemPermissions> permissions = std::make_shared<SystemPermissions>(ax);
    std::shared_ptr<test::Journal> journal = std::make_shared<test::Journal>();
    std::shared_ptr<test::RecordingSwitching> switching = std::make_shared<test::RecordingSwitching>(journal);
    std::shared_ptr<test::RecordingShellUi> ui = std::make_shared<test::RecordingShellUi>(journal);
    std::shared_ptr<DesktopFacts> facts = std::make_shared<DesktopFacts>();
    bool settingsShown = false;
    std::shared_ptr<PermissionPolling> polling;
};

// The interval is 5 s only when the tap is armed (granted and started) and neither onboarding nor
// the settings window is open. Every other case gets 1.5 s. The watchdog exists exactly when the
// tap is armed.
TEST_F(PermissionPollingTest, IntervalFollowsGrantArmingAndOnboarding) {
    struct Case {
        const char* name;
        bool granted;
        bool tapStarts;
        bool onboardingVisible;
        bool settingsOpen;
        double interval;
    };
    const Case cases[] = {
        {"permission missing, onboarding closed", false, true, false, false, 1.5},
        {"permission missing, onboarding open", false, true, true, false, 1.5},
        {"granted but the tap does not start", true, false, false, false, 1.5},
        {"armed, onboarding open", true, true, true, false, 1.5},
        {"armed, the settings window open", true, true, false, true, 1.5},
        {"armed, onboarding and the settings window closed", true, true, false, false, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // reset comes before the flags are set, because it builds a new polling object whose SetUp
        // marks the service untrusted.
        reset();
        ax->setTrusted(c.granted);
        tap().startSucceeds = c.tapStarts;
        ui->onboardingVisible = c.onboardingVisible;
        settingsShown = c.settingsOpen;
        polling->startPermissionPolling();
        EXPECT_EQ(polling->pollInterval(), seconds(c.interval));
        EXPECT_EQ(polling->tapArmed(), c.granted && c.tapStarts);
        EXPECT_EQ(polling->hasWatchdog(), c.granted && c.tapStarts);
    }
}

TEST_F(PermissionPollingTest, AnUnchangedPollKeepsTheSameTimer) {
    polling->startPermissionPolling();
    // The polls at 1.5 s and 3 s leave the rate unchanged, so the timer object must be the same
    // one and still valid.
    const auto timer = polling->pollTimer();
    runtime->advanceSeconds(3.0);
    EXPECT_EQ(polling->pollTimer(), timer);
    EXPECT_TRUE(timer->isValid());
}

TEST_F(PermissionPollingTest, GrantingArmsAtTheNextPollAndSlowsDown) {
    polling->startPermissionPolling();
    EXPECT_EQ(count("tap.start"), 0);
    const auto fastTimer = polling->pollTimer();
    runtime->advanceSeconds(1.0);
    ax->setTrusted(true);
    journal->clear();
    // Trust arrives at 1 s, and the fast timer's firing at 1.5 s is the poll that sees it.
    runtime->advanceSeconds(0.5); // the poll at 1.5 s
    EXPECT_TRUE(polling->tapArmed());
    // Arming order: the UI is marked granted, the engine is built on first use of the tap, the tap
    // starts, the registry starts and receives the tracked ids, the status-item callback runs, and
    // ensureEnabled is called.
    EXPECT_EQ(*journal, (test::Journal{"ui.granted", "engine.build", "tap.start", "registry.start",
                                       "registry.track", "statusItem", "tap.ensureEnabled"}));
    EXPECT_EQ(switching->tracked, std::set<std::string>{"org.example.Editor"});
    EXPECT_EQ(polling->pollInterval(), seconds(5.0));
    // Moving to 5 s replaced the fast timer, so the old one is no longer valid.
    EXPECT_FALSE(fastTimer->isValid());
    // The warm-ups follow once the chords are servable, on a later turn of the main queue.
    journal->clear();
    // The warm-ups wait only kDeferredStartDelay after arming, not a whole poll interval.
    runtime->advance(PermissionPolling::kDeferredStartDelay);
    EXPECT_EQ(*journal, (test::Journal{"prewarmPalette", "prewarmHUD"}));
}

// A window manager that starts after the program, goes and comes back: each change is logged
// once, however many polls see it; the first look logs nothing.
TEST_F(PermissionPollingTest, EachChangeOfTheWindowManagerIsLoggedOnce) {
    auto sink = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(sink);
    polling->startPermissionPolling();
    // The polls through 2 s stay untrusted and log nothing: the first look only records the state.
    runtime->advanceSeconds(2.0);
    EXPECT_EQ(sink->messages("app"), std::vector<std::string>{});
    ax->setTrusted(true);
    // Twelve seconds spans several polls at either rate, so repeated sightings of the same state
    // are shown to add no log lines.
    runtime->advanceSeconds(12.0);
    ax->setTrusted(false);
    runtime->advanceSeconds(12.0);
    ax->setTrusted(true);
    runtime->advanceSeconds(12.0);
    Log::setSink(nullptr);
    const std::string runs =
        "an EWMH window manager runs now: chords, the overlay and desktop switching work";
    EXPECT_EQ(
        sink->messages("app"),
        (std::vector<std::string>{
            runs,
            "the EWMH window manager is gone: chords, the overlay and desktop switching wait until one runs",
            runs}));
}

// Each arming after the first (the permission taken away and given back, a tap that went away)
// leaves the warm-ups alone: they were done.
// Each poll tells the settings panes what it found, the moment it finds it, and they hear of a
// change only.
TEST_F(PermissionPollingTest, ThePanesAreToldOfEachChangeOfTheWindowManagerAtThePollThatSeesIt) {
    int told = 0;
    // Counts each emission of facts->changed.
    auto watch = facts->changed.connect([&] { ++told; });
    ax->setTrusted(true);
    settingsShown = true;
    // Granted with the settings window shown keeps the fast rate. The first poll on start already
    // publishes its finding, so told is 1.
    polling->startPermissionPolling();
    EXPECT_EQ(facts->windowManager(), true);
    EXPECT_EQ(told, 1);
    runtime->advanceSeconds(1.0);
    ax->setTrusted(false);
    // At 1.49 s the facts still hold the old value: they change only when a poll runs.
    runtime->advanceSeconds(0.49);
    EXPECT_EQ(facts->windowManager(), true) << "before the next poll";
    runtime->advanceSeconds(0.01); // the poll at 1.5 s
    EXPECT_EQ(facts->windowManager(), false);
    EXPECT_EQ(told, 2);
    // Six more seconds of fast polls that see the same absence emit nothing, so told stays 2.
    runtime->advanceSeconds(6.0);
    EXPECT_EQ(told, 2);
    ax->setTrusted(true);
    runtime->advanceSeconds(1.5);
    EXPECT_EQ(facts->windowManager(), true);
    EXPECT_EQ(told, 3);
}

TEST_F(PermissionPollingTest, TheWarmUpsAreDoneOnce) {
    ax->setTrusted(true);
    polling->startPermissionPolling();
    runtime->advanceSeconds(1.0);
    ax->setTrusted(false);
    runtime->advanceSeconds(5.0); // the slow poll at 5 s disarms
    ASSERT_FALSE(polling->tapArmed());
    ax->setTrusted(true);
    tap().reenableSucceeds = false;
    // Re-granted at 6 s, the fast poll at 6.5 s arms the tap. The next watchdog tick cannot
    // re-enable it and drops it.
    runtime->advanceSeconds(1.5); // armed again, and lost at once: it cannot be enabled
    tap().reenableSucceeds = true;
    runtime->advanceSeconds(3.0); // and armed once more
    EXPECT_TRUE(polling->tapArmed());
    // Three starts in all: at the first poll, after re-granting, and after the watchdog lost the
    // tap. The warm-ups ran only after the first.
    EXPECT_EQ(count("tap.start"), 3);
    EXPECT_EQ(count("prewarmPalette"), 1);
    EXPECT_EQ(count("prewarmHUD"), 1);
}

TEST_F(PermissionPollingTest, OnboardingOpenKeepsTheFastRateUntilItCloses) {
    ax->setTrusted(true);
    ui->onboardingVisible = true;
    polling->startPermissionPolling();
    // Granted and armed, an open onboarding window alone keeps the rate fast. The first poll after
    // it closes switches to 5 s.
    EXPECT_EQ(polling->pollInterval(), seconds(1.5));
    ui->onboardingVisible = false;
    runtime->advanceSeconds(1.5);
    EXPECT_EQ(polling->pollInterval(), seconds(5.0));
}

TEST_F(PermissionPollingTest, AFailingTapStartIsRetriedEveryFastPoll) {
    ax->setTrusted(true);
    tap().startSucceeds = false;
    polling->startPermissionPolling();
    runtime->advanceSeconds(4.5);
    // Polls at 0, 1.5, 3 and 4.5 s each retry start, giving four starts. Nothing was armed, so no
    // watchdog ran ensureEnabled.
    EXPECT_EQ(count("tap.start"), 4);
    EXPECT_EQ(count("tap.ensureEnabled"), 0);
    EXPECT_FALSE(polling->hasWatchdog());
    tap().startSucceeds = true;
    runtime->advanceSeconds(1.5);
    EXPECT_TRUE(polling->tapArmed());
    EXPECT_TRUE(polling->hasWatchdog());
}

TEST_F(PermissionPollingTest, RevocationStopsTheTapOnceAndNothingReenablesItAfterwards) {
    ax->setTrusted(true);
    polling->startPermissionPolling();
    runtime->advanceSeconds(2.0);
    ax->setTrusted(false);
    journal->clear();
    // Revoked at 2 s, the slow poll at 5 s notices, stops the tap once, and switches to fast polls
    // for the rest of the 13 s.
    runtime->advanceSeconds(13.0); // the slow poll at 5 s sees it, then fast polls
    EXPECT_EQ(count("tap.stop"), 1);
    const auto stopped = std::find(journal->begin(), journal->end(), "tap.stop");
    // No ensureEnabled follows the stop: the watchdog went away with the armed tap.
    EXPECT_EQ(std::find(stopped, journal->end(), "tap.ensureEnabled"), journal->end());
    EXPECT_EQ(count("tap.start"), 0);
    EXPECT_FALSE(polling->tapArmed());
    EXPECT_FALSE(polling->hasWatchdog());
    EXPECT_EQ(polling->pollInterval(), seconds(1.5));
    EXPECT_FALSE(ui->granted);
}

TEST_F(PermissionPollingTest, WatchdogReenablesTheArmedTapEveryHalfSecond) {
    ax->setTrusted(true);
    polling->startPermissionPolling();
    journal->clear();
    runtime->advanceSeconds(2.0);
    // Four ticks at a 0.5 s period: 0.5, 1, 1.5 and 2 s. The first slow poll, at 5 s, is not
    // reached.
    EXPECT_EQ(count("tap.ensureEnabled"), 4);
}

TEST_F(PermissionPollingTest, ATapThatCannotBeReenabledIsArmedAgainByTheNextPoll) {
    ax->setTrusted(true);
    polling->startPermissionPolling();
    tap().reenableSucceeds = false;
    // The first watchdog tick at 0.5 s finds the tap cannot be re-enabled. Polling disarms, drops
    // the watchdog and returns to the fast rate.
    runtime->advanceSeconds(0.5);
    EXPECT_FALSE(polling->tapArmed());
    EXPECT_FALSE(polling->hasWatchdog());
    EXPECT_EQ(polling->pollInterval(), seconds(1.5));
    tap().reenableSucceeds = true;
    journal->clear();
    // The fast poll 1.5 s later starts the tap once and arms it again, with a new watchdog.
    runtime->advanceSeconds(1.5);
    EXPECT_EQ(count("tap.start"), 1);
    EXPECT_TRUE(polling->tapArmed());
    EXPECT_TRUE(polling->hasWatchdog());
}

TEST_F(PermissionPollingTest, GrantPromptsOnceThenOpensSettings) {
    // wireOnboarding hands the UI its callbacks, so the test presses buttons through
    // ui->callbacks.
    polling->wireOnboarding();
    ui->callbacks.onGrant(Permission::accessibility);
    ui->callbacks.onGrant(Permission::accessibility);
    ui->callbacks.onGrant(Permission::accessibility);
    // Only the first grant press prompts for access. Each later press opens the trust settings
    // instead.
    EXPECT_EQ(desktop->journal(),
              (std::vector<std::string>{"promptForAccessibility", "openTrustSettings", "openTrustSettings"}));
    ui->onboardingVisible = true;
    // onClose closes the onboarding window through the UI.
    ui->callbacks.onClose();
    EXPECT_FALSE(ui->onboardingVisible);
}

TEST_F(PermissionPollingTest, ShowingOnboardingWhileGrantedArmsFirstAndShowsGranted) {
    ax->setTrusted(true);
    // Showing onboarding while trusted arms the tap and marks the UI granted before the window is
    // shown, so the show is the last journal entry.
    polling->showOnboarding();
    EXPECT_TRUE(polling->tapArmed());
    EXPECT_TRUE(ui->granted);
    EXPECT_EQ(journal->back(), "ui.showOnboarding");
    EXPECT_TRUE(ui->onboardingVisible);
}

TEST_F(PermissionPollingTest, TimersStopAtTheEndAndLateFiringsAfterDestructionDoNothing) {
    ax->setTrusted(true);
    polling->startPermissionPolling();
    const auto timer = polling->pollTimer();
    // stop invalidates the poll timer. Ten seconds of runtime afterwards must add nothing to the
    // journal, from polls or from the watchdog.
    polling->stop();
    EXPECT_FALSE(timer->isValid());
    journal->clear();
    runtime->advanceSeconds(10.0);
    EXPECT_EQ(*journal, test::Journal{});
}

} // namespace
} // namespace ovrik
