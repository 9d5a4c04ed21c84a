/*
 * Tests Telemetry installed over recording crash-reporting and analytics clients that write each
 * call they get, as text, into one shared journal. SetUp installs fresh clients around the
 * fixture's journal with a version, build, crash endpoint and app identifier, and TearDown
 * uninstalls them, so each test starts over. Each test starts Telemetry with or without consent,
 * sends events or flips the switch, and compares the journal's calls in order.
 */
#include "core/shell/Telemetry.h"

#include "RecordingTelemetryClients.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

using Calls = std::vector<std::string>;

class TelemetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Telemetry::install(std::make_shared<test::RecordingCrashReporter>(journal),
                           std::make_shared<test::RecordingAnalytics>(journal),
                           {"1.4.2", "57", "https://crash.example/1", "APP-ID"});
    }
    void TearDown() override { Telemetry::uninstall(); }

    // Built when the fixture is constructed, before SetUp runs, so both clients share this one
    // journal and their calls interleave in the order they happen.
    std::shared_ptr<test::TelemetryJournal> journal = std::make_shared<test::TelemetryJournal>();
};

// A consenting start, in order: crash reporting starts under the release name made from version
// 1.4.2 and build 57, analytics starts with the app identifier, then the launch goes out both as a
// signal and as a breadcrumb.
const Calls kStartCalls{"crash.start ovrik@1.4.2+57", "analytics.init APP-ID",
                        "analytics.signal App.launched", "crash.breadcrumb info app App.launched"};

TEST_F(TelemetryTest, StartingWithoutConsentStartsNothingAndDropsSignals) {
    Telemetry::start(false);
    Telemetry::signal(Telemetry::Event::switcherShown);
    EXPECT_FALSE(Telemetry::isEnabled());
    EXPECT_EQ(journal->calls, Calls{});
}

TEST_F(TelemetryTest, StartingWithConsentStartsBothClientsAndReportsTheLaunch) {
    Telemetry::start(true);
    EXPECT_EQ(journal->calls, kStartCalls);
    const auto& o = journal->lastOptions;
    EXPECT_EQ(o.endpoint, "https://crash.example/1");
    EXPECT_EQ(o.environment, "release");
    EXPECT_TRUE(o.crashHandler);
    EXPECT_FALSE(o.sendDefaultPii);
    EXPECT_EQ(o.tracesSampleRate, 0);
}

TEST_F(TelemetryTest, EachEventIsSentByNameWithABreadcrumb) {
    Telemetry::start(true);
    journal->calls.clear();
    Telemetry::signal(Telemetry::Event::switcherShown);
    Telemetry::signal(Telemetry::Event::paletteShown);
    EXPECT_EQ(journal->calls,
              (Calls{"analytics.signal Switcher.shown", "crash.breadcrumb info app Switcher.shown",
                     "analytics.signal Palette.shown", "crash.breadcrumb info app Palette.shown"}));
}

TEST_F(TelemetryTest, SwitchingOnAndOff) {
    struct Case {
        const char* name;
        bool startWith;
        std::vector<bool> switches;
        Calls expected;
    };
    // start(false) writes nothing, so switching on afterwards must give exactly a consenting
    // start's calls; switching off only closes crash reporting, and switching on again repeats the
    // whole start.
    Calls onFromOff = kStartCalls;
    Calls offOnAgain = kStartCalls;
    offOnAgain.push_back("crash.close");
    offOnAgain.insert(offOnAgain.end(), kStartCalls.begin(), kStartCalls.end());
    const std::vector<Case> cases{
        {"on while off starts both and reports the launch again", false, {true}, onFromOff},
        {"on while on does nothing", true, {true}, kStartCalls},
        {"off while off does nothing", false, {false}, {}},
        {"off closes crash reporting only; on again restarts both", true, {false, true}, offOnAgain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Telemetry::start(c.startWith);
        for (bool on : c.switches)
            Telemetry::setEnabled(on);
        EXPECT_EQ(journal->calls, c.expected);
        journal->calls.clear();
        // Switch off and clear after each case, so the next case begins from off with an empty
        // journal whatever this call recorded.
        Telemetry::setEnabled(false);
        journal->calls.clear();
    }
}

TEST_F(TelemetryTest, SwitchingOffStopsSignalsAtOnce) {
    Telemetry::start(true);
    Telemetry::setEnabled(false);
    journal->calls.clear();
    Telemetry::signal(Telemetry::Event::switcherShown);
    EXPECT_EQ(journal->calls, Calls{});
}

TEST(TelemetryReleaseName, MissingPartsReadAsZero) {
    EXPECT_EQ(Telemetry::releaseName({"1.4.2", "", "", ""}), "ovrik@1.4.2+0");
    EXPECT_EQ(Telemetry::releaseName({"", "", "", ""}), "ovrik@0+0");
}

} // namespace
} // namespace ovrik
