/*
 * Tests GeneralPresenter in two parts. Static helpers map an UpdateChecker state to the badge, the
 * check button and the release buttons. A presenter built on the pane services fixture is then
 * driven through update checks answered by a simulated HTTP client, the release page link,
 * login-item reconciliation and settings backup. Asynchronous work only completes when a test
 * calls runDue on the fixture's runtime, and timed feedback runs on its simulated clock, so each
 * step can be checked in between.
 */
#include "core/settings/GeneralPresenter.h"

#include "core/config/ConfigCodec.h"
#include "core/settings/PaneServicesFixture.h"
#include "core/shell/LaunchAtLogin.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ovrik {
namespace {

using platform::LoginItemStatus;
using State = UpdateChecker::State;

// Trace: idle and checking show no badge, and checking disables the button with "Checking…". Only
// an available release shows the release buttons.
TEST(GeneralTexts, UpdateControlsFollowTheCheckerState) {
    struct Case {
        State state;
        std::optional<std::string> badge;
        const char* symbol;
        const char* button;
        bool enabled;
        bool releaseButtons;
    };
    const Case cases[] = {
        {State::idle(), std::nullopt, "", "Check for Updates", true, false},
        {State::checking(), std::nullopt, "", "Checking\u2026", false, false},
        {State::upToDate(), "Up to date", "checkmark.circle.fill", "Check for Updates", true, false},
        {State::available("2.0"), "2.0 available", "arrow.up.circle.fill", "Check for Updates", true, true},
        {State::failed("timed out"), "Check failed", "exclamationmark.triangle.fill", "Check for Updates",
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button + std::string(" ") + c.badge.value_or("(none)"));
        auto badge = GeneralPresenter::updateBadge(c.state);
        // The optional badge is compared through its text alone, so one expected value covers both
        // the no-badge case and the badge's wording.
        EXPECT_EQ(badge ? std::optional(badge->text) : std::nullopt, c.badge);
        if (badge) {
            EXPECT_EQ(badge->symbol, c.symbol);
        }
        EXPECT_EQ(GeneralPresenter::checkButtonTitle(c.state), c.button);
        EXPECT_EQ(GeneralPresenter::checkButtonEnabled(c.state), c.enabled);
        EXPECT_EQ(GeneralPresenter::showsReleaseButtons(c.state), c.releaseButtons);
    }
    // Up to date is tinted green and an available release orange.
    EXPECT_EQ(GeneralPresenter::updateBadge(State::upToDate())->tint, Color::system(SystemColor::green));
    EXPECT_EQ(GeneralPresenter::updateBadge(State::available("2.0"))->tint,
              Color::system(SystemColor::orange));
    EXPECT_EQ(GeneralPresenter::viewReleaseTitle(State::available("2.0")), "View Ovrik 2.0");
}

struct GeneralPresenterTest : testing::Test {
    test::PaneServicesFixture fixture;
    std::shared_ptr<GeneralPresenter> presenter;

    // Tests set up any fixture state the presenter must see at creation before calling this.
    void make() { presenter = GeneralPresenter::create(fixture.services); }
};

// The copied state lasts 1.5 s from the first copy: with a second copy at 1.0 s, it still holds at
// 1.59 s and ends at 1.60 s. Both copies write to the clipboard.
TEST_F(GeneralPresenterTest, CopyFeedbackLastsOneAndAHalfSecondsFromEachCopy) {
    make();
    fixture.answerCheck(R"({"version": "2.0", "url": "https://downloads.example/2.0"})");
    ASSERT_EQ(presenter->releasePage(), "https://downloads.example/2.0");

    presenter->copyReleasePage();
    EXPECT_EQ(fixture.clipboard->content, "https://downloads.example/2.0");
    EXPECT_TRUE(presenter->copied());
    fixture.runtime->advanceSeconds(1.0);
    presenter->copyReleasePage(); // does not postpone the first copy's reset
    fixture.runtime->advanceSeconds(0.59);
    EXPECT_TRUE(presenter->copied());
    fixture.runtime->advanceSeconds(0.01);
    EXPECT_FALSE(presenter->copied());
    EXPECT_EQ(GeneralPresenter::copyButtonTitle(presenter->copied()), "Copy Release Page Link");
    EXPECT_EQ(fixture.clipboard->writes, 2);
}

// A plain-http page still counts as an available release, but releasePage is empty, so opening and
// copying do nothing. A later https answer makes opening work.
TEST_F(GeneralPresenterTest, OnlyAnHttpsReleasePageIsOpenedOrCopied) {
    make();
    fixture.answerCheck(R"({"version": "2.0", "url": "http://downloads.example/2.0"})");
    EXPECT_EQ(presenter->updateState(), State::available("2.0"));
    EXPECT_EQ(presenter->releasePage(), std::nullopt);
    presenter->openReleasePage();
    presenter->copyReleasePage();
    EXPECT_TRUE(fixture.opener->opened.empty());
    EXPECT_EQ(fixture.clipboard->writes, 0);
    EXPECT_FALSE(presenter->copied());

    fixture.answerCheck(R"({"version": "2.0", "url": "https://downloads.example/2.0"})");
    presenter->openReleasePage();
    EXPECT_EQ(fixture.opener->opened, std::vector<std::string>{"https://downloads.example/2.0"});
}

// checking is set at once, but the answer lands only when runDue runs the queued work. That makes
// two change notifications: one for checking, one for the answer.
TEST_F(GeneralPresenterTest, CheckShowsCheckingUntilTheAnswer) {
    make();
    int changes = 0;
    auto watch = presenter->changed.connect([&] { ++changes; });
    presenter->checkForUpdates();
    EXPECT_EQ(presenter->updateState().kind, State::Kind::checking);
    fixture.http->respond(sim::SimHttpClient::ok(R"({"version": "1.0.0"})"));
    fixture.runtime->runDue();
    EXPECT_EQ(presenter->updateState(), State::upToDate());
    EXPECT_EQ(changes, 2);
}

// Reconciling makes the option follow the login item: not registered or not found turn it off,
// while enabled or requiring approval turn it on. Requiring approval also shows the approval row.
TEST_F(GeneralPresenterTest, ReconcileMakesTheOptionFollowTheLoginItem) {
    struct Case {
        LoginItemStatus status;
        bool optionBefore;
        bool optionAfter;
        bool approvalRow;
    };
    const Case cases[] = {
        {LoginItemStatus::notRegistered, true, false, false},
        {LoginItemStatus::notFound, true, false, false},
        {LoginItemStatus::enabled, false, true, false},
        {LoginItemStatus::requiresApproval, true, true, true},
        {LoginItemStatus::requiresApproval, false, true, true},
    };
    for (const auto& c : cases) {
        // status × 2 + optionBefore gives every case its own trace number.
        SCOPED_TRACE(static_cast<int>(c.status) * 2 + c.optionBefore);
        Config initial;
        initial.options.launchAtLogin = c.optionBefore;
        // Each case builds its own fixture from its starting config, not the test's member
        // fixture.
        test::PaneServicesFixture f(initial);
        f.loginItems->current = c.status;
        auto p = GeneralPresenter::create(f.services);
        // Cleared after creation, so only writes made by reconcileLoginItem are counted.
        f.fs->clearJournal();
        p->reconcileLoginItem();
        EXPECT_EQ(f.saved().options.launchAtLogin, c.optionAfter);
        const auto writes =
            std::count_if(f.fs->journal().begin(), f.fs->journal().end(),
                          [](const std::string& entry) { return entry.starts_with("write"); });
        EXPECT_EQ(writes, c.optionBefore == c.optionAfter ? 0 : 1); // saved only on a change
        EXPECT_EQ(p->showsApprovalRow(), c.approvalRow);
        EXPECT_TRUE(f.loginItems->calls.empty()); // reading never registers
    }
}

// Turning the option off unregisters the item at once through onConfigChanged. The presenter shows
// the new status only after runDue.
TEST_F(GeneralPresenterTest, StatusIsReadAgainOnceTheShellHasAppliedTheOption) {
    // As the shell does: the login item follows each adopted configuration.
    LaunchAtLogin launchAtLogin(fixture.loginItems);
    fixture.store->onConfigChanged = [&](const Config& c) {
        launchAtLogin.setEnabled(c.options.launchAtLogin);
    };
    fixture.store->update([](Config& c) { c.options.launchAtLogin = true; });
    // Registered, then switched off by the desktop.
    fixture.loginItems->current = LoginItemStatus::requiresApproval;
    make();
    ASSERT_TRUE(presenter->showsApprovalRow());

    fixture.store->optionBinding(&Options::launchAtLogin).set(false);
    EXPECT_EQ(fixture.loginItems->calls.back(), "unregister");
    fixture.runtime->runDue();
    EXPECT_EQ(presenter->loginItemStatus(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(presenter->showsApprovalRow());
}

TEST_F(GeneralPresenterTest, TurningTheEntryOnAgainRegistersItOrSaysWhyNot) {
    fixture.loginItems->current = LoginItemStatus::requiresApproval;
    // A register failure keeps the approval row and wraps the failure text in the error message.
    // Clearing the failure and trying again enables the item and clears the error.
    fixture.loginItems->failure = "cannot replace the entry: Read-only file system";
    make();
    presenter->turnOnLoginItem();
    EXPECT_TRUE(presenter->showsApprovalRow());
    EXPECT_EQ(presenter->loginItemError(),
              "Couldn't turn the autostart entry on: cannot replace the entry: Read-only file system.");

    fixture.loginItems->failure.reset();
    presenter->turnOnLoginItem();
    EXPECT_EQ(presenter->loginItemStatus(), LoginItemStatus::enabled);
    EXPECT_FALSE(presenter->showsApprovalRow());
    EXPECT_EQ(presenter->loginItemError(), std::nullopt);
}

TEST_F(GeneralPresenterTest, BackupFooterReportsEachOutcome) {
    Config mine;
    mine.options.hudDisplayDelayMs = 90;
    // The stored config is set to mine so later imports can be checked against it.
    fixture.store->update([&](Config& c) { c = mine; });
    make();
    const CardFooter normal{GeneralPresenter::kBackupFooter, false};
    EXPECT_EQ(presenter->backupFooter(), normal);

    fixture.fs->createDirectories("/home/user/locked");
    // Mode 0500 leaves the directory without write permission, so the export fails. The footer
    // names only the file and the system's reason.
    fixture.fs->setPermissions("/home/user/locked", 0500);
    presenter->exportTo("/home/user/locked/ovrik-settings.json");
    EXPECT_EQ(presenter->backupFooter(),
              (CardFooter{"Couldn't save \u201covrik-settings.json\u201d: Permission denied.", true}));
    presenter->exportTo("/home/user/ovrik-settings.json");
    EXPECT_EQ(presenter->backupFooter(),
              (CardFooter{"Exported the settings to \u201covrik-settings.json\u201d.", false}));

    // Imports are read off the main queue: the footer says so until they are adopted.
    auto import = [&](const std::string& path) {
        presenter->importFrom(path);
        fixture.runtime->runDue();
    };
    // A JSON array is not an object, so it is rejected as an invalid backup, the same as a missing
    // file.
    fixture.fs->write("/home/user/list.json", "[1, 2]");
    presenter->importFrom("/home/user/list.json");
    EXPECT_TRUE(presenter->importing());
    EXPECT_EQ(presenter->backupFooter(), (CardFooter{"Reading \u201clist.json\u201d\u2026", false}));
    fixture.runtime->runDue();
    EXPECT_FALSE(presenter->importing());
    EXPECT_EQ(presenter->backupFooter(), (CardFooter{GeneralPresenter::kInvalidBackup, true}));
    import("/home/user/missing.json");
    EXPECT_EQ(presenter->backupFooter(), (CardFooter{GeneralPresenter::kInvalidBackup, true}));

    // The config directory is made read-only, so adopting the import can't be saved. The footer is
    // an error, but not kInvalidBackup.
    fixture.fs->setPermissions("/home/user/.config/ovrik", 0500);
    import("/home/user/ovrik-settings.json");
    EXPECT_TRUE(presenter->backupFooter().isError);
    EXPECT_NE(presenter->backupFooter().text, GeneralPresenter::kInvalidBackup);

    fixture.fs->setPermissions("/home/user/.config/ovrik", 0700);
    // A valid object padded with 12 MiB of spaces is refused by size, with the footer giving both
    // sizes.
    const std::pair<std::string, CardFooter> refused[] = {
        {R"({"options": {}})" + std::string(12 * 1024 * 1024, ' '),
         {"\u201cpackage.json\u201d is 12 MiB, larger than any Ovrik settings file (at most 4 MiB). "
          "Nothing was imported.",
          true}},
    };
    for (const auto& [content, footer] : refused) {
        fixture.fs->write("/home/user/package.json", content);
        import("/home/user/package.json");
        EXPECT_EQ(presenter->backupFooter(), footer);
    }
    // No refused or failed import has changed the stored config.
    EXPECT_EQ(fixture.saved(), mine);

    // Two parts can't be read and are left out; what remains yields the default config.
    fixture.fs->write("/home/user/partly.json", R"({"options": {}, "spaces": [{"position": 0}, 3]})");
    import("/home/user/partly.json");
    EXPECT_EQ(presenter->backupFooter(),
              (CardFooter{"Imported \u201cpartly.json\u201d. Ovrik couldn't read 2 parts of it and left them "
                          "out; the log names each.",
                          false}));
    EXPECT_EQ(fixture.saved(), Config{});

    // Any JSON object is taken; one without sections puts everything back to its defaults, and
    // the footer says so.
    fixture.fs->write("/home/user/ovrik-settings.json", *ConfigCodec::encode(mine));
    import("/home/user/ovrik-settings.json");
    // mine is restored first, so the next import's reset to defaults can be seen.
    ASSERT_EQ(fixture.saved(), mine);
    // An object with none of the four sections is still imported. Every setting returns to its
    // default, and the footer names the sections it lacked.
    fixture.fs->write("/home/user/package.json",
                      R"({"name": "tool", "version": "1.0.0", "dependencies": {}})");
    import("/home/user/package.json");
    EXPECT_EQ(
        presenter->backupFooter(),
        (CardFooter{"Imported \u201cpackage.json\u201d. It has none of the sections \u201coptions\u201d, "
                    "\u201capplications\u201d, \u201cspaces\u201d or \u201cpalette\u201d, so every "
                    "setting is back to its default.",
                    false}));
    EXPECT_EQ(fixture.saved(), Config{});
}

} // namespace
} // namespace ovrik
