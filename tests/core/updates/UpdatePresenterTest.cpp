/*
 * Checks the presenter that schedules automatic update checks, turns manual check results into
 * modal alerts and acts on the chosen button, and shows the what's new window after an upgrade.
 * Each test builds a real UpdateChecker on the simulated runtime and HTTP client and hands it to
 * the presenter together with scripted UI, a URL opener that records opened addresses, and user
 * defaults. Time moves only through the simulated runtime, so timers, delayed windows and HTTP
 * answers fire when the test runs due tasks or advances the clock.
 */
#include "core/updates/UpdatePresenter.h"
#include "core/updates/Changelog.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimUrlOpener.h"
#include "platform/sim/SimUserDefaults.h"

#include <gtest/gtest.h>

using namespace ovrik;
using sim::SimHttpClient;
using State = UpdateChecker::State;

namespace {

// Answers each alert with the next scripted button position and remembers what it showed.
struct ScriptedUi : UpdatePresenterUi {
    std::vector<UpdateAlert> alerts;
    std::vector<int> responses;
    std::function<void()> duringAlert;
    int whatsNewShown = 0;
    std::vector<std::string> pasteboard;

    // Records the alert before running the hook, so a hook that re-enters the presenter sees it;
    // with no scripted answer left it returns 0, the first button.
    int runModalAlert(const UpdateAlert& alert) override {
        alerts.push_back(alert);
        if (duringAlert)
            duringAlert();
        if (responses.empty())
            return 0;
        // Answers are consumed front first, so a list scripts successive alerts in order.
        int r = responses.front();
        responses.erase(responses.begin());
        return r;
    }
    void showWhatsNewWindow() override { ++whatsNewShown; }
    void copyToPasteboard(const std::string& text) override { pasteboard.push_back(text); }
};

struct PresenterFixture : testing::Test {
    sim::SimRuntime rt;
    std::shared_ptr<SimHttpClient> http = std::make_shared<SimHttpClient>(rt);
    std::shared_ptr<sim::SimUserDefaults> defaults = std::make_shared<sim::SimUserDefaults>();
    std::shared_ptr<sim::SimUrlOpener> opener = std::make_shared<sim::SimUrlOpener>();
    std::shared_ptr<ScriptedUi> ui = std::make_shared<ScriptedUi>();
    std::shared_ptr<UpdateChecker> updater;
    std::shared_ptr<UpdatePresenter> presenter;
    // Read through the checksAllowed callback on each call, so a test can flip it without
    // rebuilding.
    bool allowed = true;
    int statusRefreshes = 0;
    // The responder reads this member at request time, so a test may change it after make().
    std::string manifest = R"({"version":"1.5.0","url":"https://example/r/1.5.0"})";

    // Rebuilds checker and presenter but keeps http, opener and ui, so request counts accumulate
    // across calls; tests needing fresh storage replace defaults before calling.
    void make(std::string appVersion = "1.4.9") {
        updater = std::make_shared<UpdateChecker>(
            rt, http, defaults,
            UpdateChecker::Environment{appVersion, "https://downloads.example/latest.json",
                                       "https://example/ovrik", "Linux 6.1"});
        presenter = std::make_shared<UpdatePresenter>(
            rt, UpdatePresenter::Dependencies{.updater = updater,
                                              .defaults = defaults,
                                              .opener = opener,
                                              .ui = ui,
                                              .checksAllowed = [this] { return allowed; },
                                              .appVersion = appVersion});
        // Counts finished checks of either kind; the counter lives on the fixture and survives
        // rebuilds.
        presenter->onCheckFinished = [this] { ++statusRefreshes; };
        http->setResponder([this](const platform::HttpRequest&) { return SimHttpClient::ok(manifest); });
    }
    size_t requests() const { return http->requests().size(); }
};

} // namespace

TEST_F(PresenterFixture, ChecksOnceAtStartThenDaily) {
    make();
    presenter->startUpdateChecking();
    presenter->startUpdateChecking(); // a later configuration change starts nothing new
    rt.runDue();
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(statusRefreshes, 1);
    EXPECT_TRUE(ui->alerts.empty()); // automatic checks never alert

    rt.advance(std::chrono::hours(24) - std::chrono::seconds(1));
    EXPECT_EQ(requests(), 1u);
    // The daily check must have run by kCheckTolerance past the 24 hours, and not a second earlier
    // than 24 hours.
    rt.advance(std::chrono::seconds(1) + UpdatePresenter::kCheckTolerance);
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(statusRefreshes, 2);
}

TEST_F(PresenterFixture, OptionOffStopsChecksButKeepsTheTimer) {
    allowed = false;
    make();
    presenter->startUpdateChecking();
    rt.runDue();
    EXPECT_EQ(requests(), 0u);
    // With checks disallowed at start, no timer is created at all.
    EXPECT_FALSE(presenter->hasUpdateTimer());

    allowed = true; // switched on later: checks at once
    presenter->startUpdateChecking();
    rt.runDue();
    EXPECT_EQ(requests(), 1u);

    allowed = false; // switched off: the tick does nothing
    presenter->startUpdateChecking();
    // 27 hours covers a full tick, which must send nothing while checks are disallowed.
    rt.advance(std::chrono::hours(27));
    EXPECT_EQ(requests(), 1u);

    allowed = true; // on again: no immediate check, the next tick checks
    presenter->startUpdateChecking();
    rt.runDue();
    EXPECT_EQ(requests(), 1u);
    rt.advance(std::chrono::hours(24));
    EXPECT_EQ(requests(), 2u);

    presenter->stop();
    // After stop(), calling startUpdateChecking() again sends nothing even across two days with
    // checks allowed.
    presenter->startUpdateChecking();
    rt.advance(std::chrono::hours(50));
    EXPECT_EQ(requests(), 2u);
}

TEST_F(PresenterFixture, ManualCheckShowsTheOutcome) {
    struct Case {
        const char* name;
        platform::HttpResponse response;
        UpdateAlert alert;
    };
    const Case cases[] = {
        {"failed",
         SimHttpClient::failure("The request timed out."),
         {"Couldn't check for updates", "The request timed out.", {}}},
        {"up to date",
         SimHttpClient::ok(R"({"version":"1.4.9"})"),
         {"You're up to date", "Ovrik 1.4.9 is the latest version.", {}}},
        {"available",
         SimHttpClient::ok(R"({"version":"1.5.0"})"),
         {"Ovrik 1.5.0 is available",
          "You're on 1.4.9. Update with Homebrew or download the latest release.",
          {"View Release", "Copy brew Command", "Skip This Version"}}},
    };
    allowed = false; // the manual path does not depend on the option
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        ui->alerts.clear();
        ui->responses = {1};
        // Captures c by reference, which stays valid because the check completes inside this
        // iteration's runDue().
        http->setResponder([&](const platform::HttpRequest&) { return c.response; });
        presenter->checkForUpdates();
        rt.runDue();
        ASSERT_EQ(ui->alerts.size(), 1u);
        EXPECT_EQ(ui->alerts.front(), c.alert);
        // The alert is over once runModalAlert returns, so the presenter no longer reports one.
        EXPECT_FALSE(presenter->isPresentingUpdateAlert());
    }
    // Counted across the three rebuilt presenters, since the counter lives on the fixture.
    EXPECT_EQ(statusRefreshes, 3); // the status item is refreshed after each manual check
}

TEST_F(PresenterFixture, AvailableAlertChoices) {
    struct Case {
        int response;
        std::vector<std::string> opened;
        std::vector<std::string> pasteboard;
        std::optional<std::string> skipped;
    };
    // Buttons 0, 1 and 2 are View Release, Copy brew Command and Skip This Version; -1, matching
    // no button, does nothing.
    const Case cases[] = {
        {0, {"https://example/r/1.5.0"}, {}, std::nullopt},
        {1, {}, {"brew upgrade --cask ovrik"}, std::nullopt},
        {2, {}, {}, "1.5.0"},
        {-1, {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        make();
        opener->opened.clear();
        ui->pasteboard.clear();
        ui->responses = {c.response};
        presenter->checkForUpdates();
        rt.runDue();
        EXPECT_EQ(opener->opened, c.opened);
        EXPECT_EQ(ui->pasteboard, c.pasteboard);
        EXPECT_EQ(updater->skippedVersion(), c.skipped);
        // A fresh store for the next case, so a skip saved by button 2 does not carry over; the
        // next make() picks it up.
        defaults = std::make_shared<sim::SimUserDefaults>();
    }
}

TEST_F(PresenterFixture, SkippedVersionIsStillOfferedWhenAsked) {
    defaults->setValue("ovrik.skippedUpdateVersion", "1.5.0");
    make();
    presenter->checkForUpdates();
    rt.runDue();
    ASSERT_EQ(ui->alerts.size(), 1u);
    EXPECT_EQ(ui->alerts.front().messageText, "Ovrik 1.5.0 is available");
    // A manual check alerts even for the skipped version, while the passive UI keeps hiding it.
    EXPECT_EQ(updater->availableVersionForPassiveUI(), std::nullopt);
}

TEST_F(PresenterFixture, OneAlertAtATime) {
    make();
    ui->responses = {0};
    // Re-entering while the alert is up must not stack a second alert.
    ui->duringAlert = [this] {
        EXPECT_TRUE(presenter->isPresentingUpdateAlert());
        presenter->presentUpdateResult();
    };
    presenter->checkForUpdates();
    rt.runDue();
    EXPECT_EQ(ui->alerts.size(), 1u);

    // Nothing to show before any check has finished.
    make();
    ui->alerts.clear();
    presenter->presentUpdateResult();
    // A check still in flight does not count as finished, so the second call shows nothing either.
    updater->check();
    presenter->presentUpdateResult();
    EXPECT_TRUE(ui->alerts.empty());
}

TEST_F(PresenterFixture, MissingVersionReadsAsADash) {
    make("");
    EXPECT_EQ(presenter->appVersion(), "\u2014");
    // The manifest's 0 is not treated as newer than the missing version, so the up to date text is
    // shown with the dash.
    manifest = R"({"version":"0"})";
    presenter->checkForUpdates();
    rt.runDue();
    ASSERT_EQ(ui->alerts.size(), 1u);
    EXPECT_EQ(ui->alerts.front().informativeText, "Ovrik \u2014 is the latest version.");
}

TEST_F(PresenterFixture, OpenLatestReleaseOpensTheManifestPage) {
    make();
    // Before any check the release page is the environment's home page; after an automatic check
    // it is the manifest's page.
    presenter->openLatestRelease();
    presenter->startUpdateChecking();
    rt.runDue();
    presenter->openLatestRelease();
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://example/ovrik", "https://example/r/1.5.0"}));
}

TEST_F(PresenterFixture, WhatsNewAfterAnUpdate) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::string running;
        bool shown;
        std::optional<std::string> storedAfter;
        size_t writes;
    };
    // Cases are relative to the newest entry in the notes rather than to a fixed version.
    const std::string newest = Changelog::latest()->version;
    // A first launch stores the running version without showing anything, a newer running version
    // is shown and stored only when it heads the notes, and an older or equal stored version
    // leaves storage untouched.
    const Case cases[] = {
        {"first launch ever", std::nullopt, newest, false, newest, 1},
        {"same version", newest, newest, false, newest, 0},
        {"newer, heads the notes", "0.0.1", newest, true, newest, 1},
        {"newer, missing from the notes", "0.0.1", newest + ".1", false, "0.0.1", 0},
        {"older", "99.0", newest, false, "99.0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults = std::make_shared<sim::SimUserDefaults>();
        if (c.stored)
            defaults->setValue("ovrik.lastShownWhatsNewVersion", *c.stored);
        ui->whatsNewShown = 0;
        make(c.running);
        // Only writes made by presentWhatsNewIfUpdated() are counted, not those of the setup.
        const size_t writesBefore = defaults->writeCount();
        presenter->presentWhatsNewIfUpdated();
        EXPECT_EQ(defaults->string("ovrik.lastShownWhatsNewVersion"), c.storedAfter);
        EXPECT_EQ(defaults->writeCount() - writesBefore, c.writes);
        // The window opens after a two second delay: nothing at 1999 ms, the window at 2000 ms.
        rt.advance(std::chrono::milliseconds(1999));
        EXPECT_EQ(ui->whatsNewShown, 0);
        rt.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(ui->whatsNewShown, c.shown ? 1 : 0);
        // The next launch of the same version shows nothing.
        presenter->presentWhatsNewIfUpdated();
        rt.advanceSeconds(5);
        EXPECT_EQ(ui->whatsNewShown, c.shown ? 1 : 0);
    }
}

TEST_F(PresenterFixture, WhatsNewIsDroppedWhenThePresenterIsGone) {
    // An old stored version, with the running version heading the notes, would otherwise show the
    // window.
    defaults->setValue("ovrik.lastShownWhatsNewVersion", "0.0.1");
    make(Changelog::latest()->version);
    presenter->presentWhatsNewIfUpdated();
    // The presenter is released before the delay elapses, and the window must then never appear.
    presenter.reset();
    rt.advanceSeconds(3);
    EXPECT_EQ(ui->whatsNewShown, 0);
}
