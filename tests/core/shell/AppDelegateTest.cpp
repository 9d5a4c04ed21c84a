/*
 * Tests the application delegate's start-up, configuration handling, menu actions and shutdown
 * over a simulated desktop, accessibility, file system, directory watcher and process launcher.
 * The recording doubles write to one shared journal, so calls across them can be checked in order.
 * Each test builds the delegate with make from a configuration written to the simulated file, and
 * usually calls launch, which runs applicationDidFinishLaunching and then waits out the deferred
 * start delay. Later configurations arrive through edit, which rewrites the file for the watcher
 * to deliver, or through a direct call to applyConfig. Assertions check the journal, the tap's
 * chord maps, the rendered menu states and the "config" and "tap" log messages.
 */
#include "core/shell/AppDelegate.h"

#include "core/apps/SystemPermissions.h"
#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/shell/StatusMenuModel.h"
#include "core/shell/Telemetry.h"
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDirectoryWatcher.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimProcessLauncher.h"
#include "platform/sim/SimRuntime.h"

#include "RecordingTelemetryClients.h"
#include "ShellDoubles.h"
#include "core/settings/FakeSettingsWindow.h"
#include "platform/sim/SimUserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ovrik {
namespace {

using Tokens = std::vector<std::string>;
using test::Journal;

constexpr const char* kConfigPath = "/home/user/.config/ovrik/config.json";

class AppDelegateTest : public ::testing::Test {
protected:
    // Log output goes to the capturing sink so errors() and the conflict reports can read it;
    // TearDown detaches it and uninstalls Telemetry so an install in one test does not carry into
    // the next.
    void SetUp() override { Log::setSink(logs); }
    void TearDown() override {
        Log::setSink(nullptr);
        Telemetry::uninstall();
    }

    // Writes `config` as the configuration file, then builds the delegate over it.
    void make(const Config& config) {
        // The folder is created before the file is written into it.
        fs->createDirectories("/home/user/.config/ovrik");
        fs->write(kConfigPath, *ConfigCodec::encode(config));
        // The store watches the folder through the simulated watcher on the test's clock, which is
        // what edit relies on.
        auto fileStore = std::make_shared<FileConfigStore>(*runtime, fs, watcher);
        settings = std::make_shared<SettingsStore>(fileStore, fs);
        // Each update hook either journals its call or reads a fixture field, so a test sets
        // availableUpdate or canCheckForUpdates before calling make.
        AppDelegate::Updates hooks{
            .startUpdateChecking = [this] { journal->push_back("updates.start"); },
            .checkForUpdates = [this] { journal->push_back("updates.check"); },
            .openLatestRelease = [this] { journal->push_back("updates.openRelease"); },
            .presentWhatsNewIfUpdated = [this] { journal->push_back("updates.whatsNew"); },
            .availableVersion = [this] { return availableUpdate; },
            .canCheck = [this] { return canCheckForUpdates; },
            .stop = [this] { journal->push_back("updates.stop"); }};
        // The delegate takes the current switching and ui pointers, so a test that replaces them
        // must do so before make; openUrl always reports success and setLaunchAtLogin records
        // every value it gets.
        delegate = AppDelegate::create(*runtime,
                                       {.settings = settings,
                                        .permissions = permissions,
                                        .switching = switching,
                                        .ui = ui,
                                        .setLaunchAtLogin = [this](bool on) { launchAtLogin.push_back(on); },
                                        .updates = hooks,
                                        .launcher = launcher,
                                        .openUrl =
                                            [this](const std::string& url) {
                                                opened.push_back(url);
                                                return true;
                                            },
                                        .terminate = [this] { journal->push_back("terminate"); },
                                        .settingsWindow = settingsWindow,
                                        .desktopFacts = desktopFacts});
    }

    // The launch, and the moment after it when the status item is made and the warm-ups run.
    void launch() {
        delegate->applicationDidFinishLaunching();
        // After this the status item exists and the menu actions are wired.
        runtime->advance(PermissionPolling::kDeferredStartDelay);
    }

    // Rewrites the file and lets the folder watch deliver it.
    void edit(const Config& config) {
        fs->write(kConfigPath, *ConfigCodec::encode(config));
        // Half a second is enough here for the watch to deliver the rewritten file.
        runtime->advanceSeconds(0.5);
    }

    long count(const std::string& entry) const { return std::count(journal->begin(), journal->end(), entry); }
    // Only messages logged under the "config" category.
    std::vector<std::string> errors() const { return logs->messages("config"); }

    // Tests start from defaults with update checks and analytics off, and change only what they
    // examine.
    static Config quiet() {
        Config c;
        c.options.checkForUpdates = false;
        c.options.analyticsEnabled = false;
        return c;
    }

    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(runtime);
    std::shared_ptr<sim::SimAccessibility> ax = std::make_shared<sim::SimAccessibility>(desktop);
    std::shared_ptr<SystemPermissions> permissions = std::make_shared<SystemPermissions>(ax);
    std::shared_ptr<sim::SimFileSystem> fs = std::make_shared<sim::SimFileSystem>();
    std::shared_ptr<sim::SimDirectoryWatcher> watcher =
        std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs);
    std::vector<std::string> opened;
    std::vector<bool> launchAtLogin;
    std::optional<std::string> availableUpdate;
    // Stays true unless a test turns it off before make.
    bool canCheckForUpdates = true;
    std::shared_ptr<sim::SimProcessLauncher> launcher = std::make_shared<sim::SimProcessLauncher>();
    std::shared_ptr<sim::CapturingLogSink> logs = std::make_shared<sim::CapturingLogSink>();
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    // switching and ui share the journal, so their calls interleave in the order the delegate
    // makes them.
    std::shared_ptr<test::RecordingSwitching> switching = std::make_shared<test::RecordingSwitching>(journal);
    std::shared_ptr<test::RecordingShellUi> ui = std::make_shared<test::RecordingShellUi>(journal);
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<test::FakeSettingsWindow::Log> windowLog =
        std::make_shared<test::FakeSettingsWindow::Log>();
    // The controller makes a FakeSettingsWindow only when it needs one, and every call is recorded
    // in windowLog.
    std::shared_ptr<SettingsWindowController> settingsWindow =
        std::make_shared<SettingsWindowController>(std::make_shared<sim::SimUserDefaults>(), [this] {
            return std::make_unique<test::FakeSettingsWindow>(windowLog, std::nullopt);
        });
    std::shared_ptr<DesktopFacts> desktopFacts = std::make_shared<DesktopFacts>();
    std::shared_ptr<AppDelegate> delegate;

    // Each "front" call in the window log counts as one showing of the settings window.
    long timesShown() const { return std::count(windowLog->calls.begin(), windowLog->calls.end(), "front"); }
};

// The launch's own turn of the main queue applies the configuration and arms the tap; the
// status item and the warm-ups, which no chord needs, come a moment later, so that a chord
// pressed at start-up is served first.
TEST_F(AppDelegateTest, LaunchSequence) {
    // What one configuration application journals; it appears once inside the launch turn.
    const Journal applied{"tap.chords", "registry.track", "updates.start"};
    auto join = [](std::initializer_list<Journal> parts) {
        Journal all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* name;
        bool granted;
        Journal launchTurn, later;
    };
    const Case cases[] = {
        {"permission granted: armed, no onboarding",
         true,
         join({{"ui.wireOnboarding", "engine.build"},
               applied,
               {"tap.start", "registry.start", "registry.track"},
               {"ui.granted", "tap.ensureEnabled"},
               {"updates.start", "updates.whatsNew"}}),
         {"ui.createStatusItem", "ui.updateStatusItem", "prewarmPalette", "prewarmHUD"}},
        {"permission missing: onboarding, not armed",
         false,
         join({{"ui.wireOnboarding", "engine.build"},
               applied,
               {"ui.showOnboarding"},
               {"updates.start", "updates.whatsNew"}}),
         {"ui.createStatusItem", "ui.updateStatusItem"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh journal and fresh doubles for each case keep the first case's tap state out of
        // the second.
        journal->clear();
        switching = std::make_shared<test::RecordingSwitching>(journal);
        ui = std::make_shared<test::RecordingShellUi>(journal);
        // Trust decides whether the tap is armed or onboarding is shown.
        ax->setTrusted(c.granted);
        make(quiet());
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(*journal, c.launchTurn);
        EXPECT_EQ(delegate->polling().tapArmed(), c.granted);
        // The poll runs every 5 s once the tap is armed and every 1.5 s while permission is
        // missing.
        EXPECT_EQ(delegate->polling().pollInterval(), platform::seconds(c.granted ? 5.0 : 1.5));

        journal->clear();
        // One tick short of the delay nothing has run; the deferred work fires exactly at
        // kDeferredStartDelay.
        runtime->advance(PermissionPolling::kDeferredStartDelay - platform::Duration(1));
        EXPECT_EQ(*journal, Journal{});
        runtime->advance(platform::Duration(1));
        EXPECT_EQ(*journal, c.later);
        ASSERT_FALSE(ui->rendered.empty());
        // Armed or not, no shortcuts and no update on offer.
        EXPECT_EQ(ui->rendered.back(), (MenuRenderState{c.granted, 0, std::nullopt}));
        // Stops this delegate's timers and watch before the next case builds another one on the
        // same clock.
        delegate->applicationWillTerminate();
    }
}

// Quitting at once leaves the deferred start-up work undone: nothing is built for a program on its
// way out.
TEST_F(AppDelegateTest, TerminationBeforeTheDeferredStartCancelsIt) {
    ax->setTrusted(true);
    make(quiet());
    delegate->applicationDidFinishLaunching();
    delegate->applicationWillTerminate();
    // The clock moves on so any start-up work still scheduled would have run by now.
    runtime->advanceSeconds(1);
    EXPECT_EQ(count("ui.createStatusItem"), 0);
    EXPECT_EQ(count("prewarmPalette"), 0);
    EXPECT_EQ(count("prewarmHUD"), 0);
    // The menu actions are wired with the deferred work, so the quit action was never set.
    EXPECT_FALSE(ui->actions.quit);
}

TEST_F(AppDelegateTest, ApplyingAConfigurationBuildsTheChordMaps) {
    make(quiet());
    launch();
    // Cleared so that only this edit's messages are compared.
    logs->clear();

    Config c = quiet();
    // Alpha and Beta share option+a and the tap keeps Beta; Broken's invalid chord is logged but
    // it is still tracked; Off is disabled, so it is neither parsed nor tracked.
    c.applications = {
        {"Alpha", {"org.example.Alpha", {"option", "a"}, true}},
        {"Beta", {"org.example.Beta", {"option", "a"}, true}}, // same chord as Alpha
        {"Broken", {"org.example.Broken", {"bogus"}, true}},   // logged, still tracked
        {"Off", {"org.example.Off", {"nonsense"}, false}},     // neither parsed nor logged
        {"Gamma", {"org.example.Gamma", {"control", "g"}, true}},
    };
    // Desktops 1 and 2 share control+1 and desktop 2 wins; desktop 3 has no key and is logged;
    // desktop 4 is disabled.
    c.spaces = {{1, {"control", "1"}, true},
                {2, {"control", "1"}, true},
                {3, {"control"}, true},
                {4, {"control", "4"}, false}};
    c.palette.enabled = true;
    c.palette.shortcut = {"control", "option", "space"};
    edit(c);

    auto& tap = switching->recordingTap();
    ASSERT_EQ(tap.shortcuts.size(), 2u);
    EXPECT_EQ(tap.shortcuts.at(*ParsedShortcut::parse({"option", "a"})).displayName, "Beta");
    EXPECT_EQ(tap.shortcuts.at(*ParsedShortcut::parse({"control", "g"})).bundleId, "org.example.Gamma");
    EXPECT_EQ(tap.spaceShortcuts, (SpaceShortcutMap{{*ParsedShortcut::parse({"control", "1"}), 2}}));
    EXPECT_EQ(tap.paletteShortcut, ParsedShortcut::parse({"control", "option", "space"}));
    // Tracking follows the enabled flag, not whether the chord is valid.
    EXPECT_EQ(switching->tracked, (std::set<std::string>{"org.example.Alpha", "org.example.Beta",
                                                         "org.example.Broken", "org.example.Gamma"}));
    // Application errors come first, then desktop errors, then the line saying the file was
    // applied.
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "invalid shortcut for Broken: [\"bogus\"]: it has no modifier before "
                            "\"bogus\"; the modifiers are \"control\" (\"ctrl\"), \"option\" "
                            "(\"opt\", \"alt\"), \"shift\" and \"command\" (\"cmd\", \"super\")",
                            "invalid shortcut for desktop 3: [\"control\"]: it ends with the modifier "
                            "\"control\": a key comes last",
                            "applied the changes in /home/user/.config/ovrik/config.json"}));
    // 5 = Alpha, Beta and Gamma plus desktops 1 and 2; the palette chord is not part of the count.
    EXPECT_EQ(ui->rendered.back().shortcutCount, 5); // shared chords each count
}

TEST_F(AppDelegateTest, SearchSwitcherChordOnlyWhileEnabledAndValid) {
    struct Case {
        bool enabled;
        Tokens tokens;
        bool bound;
    };
    // Bound only when it is enabled and has a modifier before the key.
    const Case cases[] = {
        {true, {"control", "space"}, true}, {false, {"control", "space"}, false}, {true, {"space"}, false}};
    make(quiet());
    launch();
    for (const auto& c : cases) {
        logs->clear();
        Config config = quiet();
        config.palette.enabled = c.enabled;
        config.palette.shortcut = c.tokens;
        delegate->applyConfig(config);
        EXPECT_EQ(switching->recordingTap().paletteShortcut.has_value(), c.bound);
        // An unusable palette chord is dropped without a "config" message, unlike application and
        // desktop chords.
        EXPECT_EQ(errors(), std::vector<std::string>{});
    }
}

TEST_F(AppDelegateTest, LaunchAtLoginFollowsTheOptionOnlyWhenItChanges) {
    make(quiet());
    launch();
    // The first application sends the option's value once.
    EXPECT_EQ(launchAtLogin, std::vector<bool>{false});
    EXPECT_EQ(delegate->lastAppliedLaunchAtLogin(), false);

    Config c = quiet();
    delegate->applyConfig(c);
    // Reapplying the same value does not call the setter again.
    EXPECT_EQ(launchAtLogin, std::vector<bool>{false});
    c.options.launchAtLogin = true;
    delegate->applyConfig(c);
    delegate->applyConfig(c);
    // Applying true twice calls the setter only once.
    EXPECT_EQ(launchAtLogin, (std::vector<bool>{false, true}));
}

// A later start asks for the settings and is told so: they are shown with or without a window
// manager, and the welcome window is left as it was.
TEST_F(AppDelegateTest, ReopeningShowsTheSettingsWithOrWithoutTheWindowManager) {
    for (bool granted : {false, true}) {
        SCOPED_TRACE(granted);
        // The loop reuses the fixture, so the welcome flag and the window log are reset and make
        // builds a fresh delegate.
        ui->onboardingVisible = false;
        windowLog->calls.clear();
        ax->setTrusted(granted);
        make(quiet());
        // Handled even before the launch, and reported as handled.
        EXPECT_TRUE(delegate->applicationShouldHandleReopen());
        EXPECT_FALSE(ui->onboardingVisible);
        EXPECT_EQ(timesShown(), 1);
    }
}

TEST_F(AppDelegateTest, TheMenuAndOnboardingOpenTheSettingsWindow) {
    make(quiet());
    launch();
    // The menu's action and the onboarding callback both exist only after the launch.
    ASSERT_TRUE(ui->actions.openSettings);
    ui->actions.openSettings();
    EXPECT_EQ(timesShown(), 1);
    ASSERT_TRUE(ui->callbacks.onOpenSettings);
    ui->callbacks.onOpenSettings();
    EXPECT_EQ(timesShown(), 2);
    // One window, its content built once: nothing closed it in between.
    EXPECT_EQ(windowLog->windowsMade, 1);
    EXPECT_EQ(windowLog->contents.size(), 1u);
}

// While the settings window is open, its panes hear a window manager go as soon as the welcome
// window would: the poll runs at its fast rate from the moment the window opens, whichever way it
// was opened, and slows down again once it is closed.
TEST_F(AppDelegateTest, WhileTheSettingsWindowIsOpenTheWindowManagerIsFollowedClosely) {
    using platform::seconds;
    make(quiet());
    launch();
    ASSERT_EQ(desktopFacts->windowManager(), true);
    EXPECT_EQ(delegate->polling().pollInterval(), seconds(5.0));
    // Opened by Control+comma, through the controller alone.
    settingsWindow->show();
    EXPECT_EQ(delegate->polling().pollInterval(), seconds(1.5));
    runtime->advanceSeconds(0.5);
    ax->setTrusted(false);
    // 0.5 + 1.0 = 1.5 s after opening, the fast poll has seen the loss of trust.
    runtime->advanceSeconds(1.0);
    EXPECT_EQ(desktopFacts->windowManager(), false);
    ax->setTrusted(true);
    // One more 1.5 s interval is enough to see trust come back.
    runtime->advanceSeconds(1.5);
    EXPECT_EQ(desktopFacts->windowManager(), true);
    EXPECT_EQ(delegate->polling().pollInterval(), seconds(1.5));
    // Closing the window brings the poll back to its armed rate.
    settingsWindow->windowWillClose();
    EXPECT_EQ(delegate->polling().pollInterval(), seconds(5.0));
}

TEST_F(AppDelegateTest, ReloadingAnUnchangedFileAppliesNothing) {
    make(quiet());
    launch();
    journal->clear();
    // A reload of an unchanged file does not update the tap.
    ui->actions.reloadConfig();
    EXPECT_EQ(count("tap.chords"), 0);

    Config c = quiet();
    c.applications["Alpha"] = {"org.example.Alpha", {"option", "a"}, true};
    // The write happens without advancing the clock, so it is the reload that applies this change.
    fs->write(kConfigPath, *ConfigCodec::encode(c));
    ui->actions.reloadConfig();
    EXPECT_EQ(count("tap.chords"), 1) << "one update of the tap per applied configuration";
    EXPECT_EQ(switching->recordingTap().shortcuts.size(), 1u);
}

// A chord another program holds is named as the configuration writes it, once, in the log and
// on the status item; a reload that finds it again says nothing new, and one that finds it free
// clears it.
TEST_F(AppDelegateTest, ChordHeldByAnotherProgramIsReportedOnceByName) {
    Config c = quiet();
    // "alt" and "opt" are other spellings of option, and "spacebar" is accepted for the space key;
    // the report names the chord "Alt+Space".
    c.applications["Terminal"] = {"debian-xterm", {"alt", "t"}, true};
    c.palette.shortcut = {"opt", "spacebar"};
    auto& tap = switching->recordingTap();
    // Set before make, so the very first application already meets the conflict.
    tap.heldElsewhere = {*ParsedShortcut::parse({"option", "space"})};
    make(c);
    launch();
    const std::string conflict = "Alt+Space is already used by another program";
    auto reports = [&] {
        auto m = logs->messages("tap");
        return std::count(m.begin(), m.end(), conflict);
    };
    EXPECT_EQ(reports(), 1);
    EXPECT_EQ(delegate->unavailableShortcuts(), (std::vector<std::string>{"Alt+Space"}));
    ASSERT_FALSE(ui->rendered.empty());
    EXPECT_EQ(ui->rendered.back().unavailableShortcuts, (std::vector<std::string>{"Alt+Space"}));
    // The tooltip adds the conflict sentence after the active line.
    EXPECT_EQ(StatusMenuModel::tooltip(true, std::nullopt, ui->rendered.back().unavailableShortcuts),
              "Ovrik is active.\n" + conflict + ".");

    // Reloads, with and without a change elsewhere, find the same conflict.
    ui->actions.reloadConfig();
    c.applications["Editor"] = {"org.example.Editor", {"alt", "e"}, true};
    edit(c);
    EXPECT_EQ(reports(), 1);
    // Terminal and Editor.
    EXPECT_EQ(tap.shortcuts.size(), 2u);

    // The other program let go: the next reload, even of an unchanged file, takes the chord
    // and the report goes.
    tap.heldElsewhere.clear();
    // Unlike the earlier reload test, this unchanged reload still takes the freed chord and clears
    // the report.
    ui->actions.reloadConfig();
    EXPECT_TRUE(delegate->unavailableShortcuts().empty());
    EXPECT_TRUE(ui->rendered.back().unavailableShortcuts.empty());

    // Another chord taken later: said when a reload finds it.
    tap.heldElsewhere = {*ParsedShortcut::parse({"option", "t"})};
    c.applications.erase("Editor");
    edit(c);
    EXPECT_EQ(reports(), 1);
    EXPECT_EQ(logs->messages("tap").back(), "Alt+T is already used by another program");
}

TEST_F(AppDelegateTest, OpenConfigFileUsesTheDesktopOpenerThenFallsBack) {
    make(quiet());
    launch();
    ui->actions.openConfigFile();
    // The desktop opener gets the plain file path.
    EXPECT_EQ(launcher->launches,
              (std::vector<sim::SimProcessLauncher::Launch>{{"xdg-open", {kConfigPath}}}));
    EXPECT_TRUE(opened.empty());
    launcher->failing = true;
    ui->actions.openConfigFile();
    EXPECT_EQ(opened, Tokens{"file:///home/user/.config/ovrik/config.json"});
    EXPECT_TRUE(ui->told.empty());
}

// xdg-open ends with status 3 when nothing on the desktop opens JSON files (a plain openbox):
// the user is told, with the file named so that they can open it themselves.
TEST_F(AppDelegateTest, OpenConfigFileTellsTheUserWhenNothingOpensIt) {
    make(quiet());
    launch();
    ui->actions.openConfigFile();
    // Exit status 0 means the file was opened, so nothing is said.
    launcher->exit(0);
    runtime->runDue();
    EXPECT_TRUE(ui->told.empty());

    ui->actions.openConfigFile();
    // The exit is seen on the launcher's side; the message reaches the user only after the main
    // queue runs.
    launcher->exit(3);
    EXPECT_TRUE(ui->told.empty()) << "told from the opener's thread";
    runtime->runDue();
    ASSERT_EQ(ui->told.size(), 1u);
    EXPECT_EQ(ui->told[0].first, "Ovrik couldn't open its configuration file");
    EXPECT_EQ(ui->told[0].second,
              "No program is set to open it (xdg-open ended with status 3).\n\nOpen it in "
              "a text editor yourself: " +
                  std::string(kConfigPath));
}

TEST_F(AppDelegateTest, QuitTerminatesAndTerminationStopsEverything) {
    ax->setTrusted(true);
    make(quiet());
    launch();
    ui->actions.quit();
    // The quit action ends in the terminate hook.
    EXPECT_EQ(journal->back(), "terminate");
    journal->clear();
    delegate->applicationWillTerminate();
    // Update checks stop before the tap does.
    EXPECT_EQ(*journal, (Journal{"updates.stop", "tap.stop"}));
    EXPECT_FALSE(delegate->polling().pollTimer()->isValid());
    journal->clear();
    runtime->advanceSeconds(60);
    // Written after termination; no journal entry after it shows the watch has ended.
    fs->write(kConfigPath, *ConfigCodec::encode(Config{})); // the watch has ended
    runtime->advanceSeconds(1.0);
    EXPECT_EQ(*journal, Journal{});
}

TEST_F(AppDelegateTest, UpdatesAreScheduledAtLaunchAndOnEveryConfigurationAndOfferedInTheMenu) {
    availableUpdate = "1.5.0";
    ax->setTrusted(true);
    make(quiet());
    delegate->applicationDidFinishLaunching();
    // Counted before the deferred work, which adds no further start.
    EXPECT_EQ(count("updates.start"), 2); // once from the first configuration, once from the launch
    EXPECT_EQ(journal->back(), "updates.whatsNew");
    runtime->advance(PermissionPolling::kDeferredStartDelay);
    // The deferred menu render offers the available version.
    EXPECT_EQ(ui->rendered.back(), (MenuRenderState{true, 0, "1.5.0"}));
    delegate->applyConfig(quiet());
    // Every applied configuration starts update checking again.
    EXPECT_EQ(count("updates.start"), 3);
    ui->actions.checkForUpdates();
    ui->actions.openLatestRelease();
    EXPECT_EQ(count("updates.check"), 1);
    EXPECT_EQ(count("updates.openRelease"), 1);
}

TEST_F(AppDelegateTest, ABuildThatCannotAskForUpdatesRendersAMenuWithoutTheCheck) {
    canCheckForUpdates = false;
    ax->setTrusted(true);
    make(quiet());
    delegate->applicationDidFinishLaunching();
    runtime->advance(PermissionPolling::kDeferredStartDelay);
    ASSERT_FALSE(ui->rendered.empty());
    // The rendered state drops the check when canCheck returns false.
    EXPECT_FALSE(ui->rendered.back().checksForUpdates);
}

TEST_F(AppDelegateTest, ADesktopSwitchReenablesTheArmedTap) {
    ax->setTrusted(true);
    make(quiet());
    launch();
    journal->clear();
    // The switching double's desktop-switch callback reaches the delegate, which re-enables the
    // armed tap.
    switching->onSpaceSwitchFinished();
    EXPECT_EQ(*journal, Journal{"tap.ensureEnabled"});
}

TEST_F(AppDelegateTest, AnalyticsConsentFollowsEveryAppliedConfiguration) {
    auto calls = std::make_shared<test::TelemetryJournal>();
    // Recording doubles capture every crash and analytics call in one journal.
    Telemetry::install(std::make_shared<test::RecordingCrashReporter>(calls),
                       std::make_shared<test::RecordingAnalytics>(calls),
                       {"1.0.0", "1", "https://crash.example", "APP"});
    Config c = quiet();
    c.options.analyticsEnabled = true;
    make(c);
    launch();
    // Consent on at launch enables telemetry and signals App.launched exactly once.
    EXPECT_TRUE(Telemetry::isEnabled());
    EXPECT_EQ(std::count(calls->calls.begin(), calls->calls.end(), "analytics.signal App.launched"), 1);

    c.options.analyticsEnabled = false;
    // Edited by hand, not through the settings pane.
    edit(c); // a hand edit of the file, not the settings pane
    EXPECT_FALSE(Telemetry::isEnabled());
    // Withdrawing consent closes the crash reporter.
    EXPECT_EQ(calls->calls.back(), "crash.close");
    Telemetry::signal(Telemetry::Event::switcherShown);
    // After that a signal records nothing more.
    EXPECT_EQ(calls->calls.back(), "crash.close");
}

} // namespace
} // namespace ovrik
