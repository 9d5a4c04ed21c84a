/*
 * Tests of the general settings pane, driven through its widgets against a fixture of simulated
 * services. Each test builds a Pane, which wraps the view with scripted file dialogs and fixed
 * flags. The tests click switches and buttons, then check the saved config, the calls the
 * fixture's fakes record, and the labels shown. Asynchronous and timed work only happens when a
 * test calls the simulated runtime's runDue or advanceSeconds. The last test uses a real temporary
 * home and the POSIX file system for an export and import round trip, and it locks a folder to
 * force a failed export.
 */
#include "ui/settings/GeneralSettingsView.h"

#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/settings/PaneServicesFixture.h"
#include "platform/linux/PosixFileSystem.h"
#include "support/TempHome.h"
#include "ui/design/GradientButton.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/RenderToPng.h"
#include "ui/design/SettingsCard.h"
#include "ui/settings/AppIconProvider.h"

#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ovrik {
namespace {

using platform::LoginItemStatus;

// Answers the file dialogs with the paths a test queues; an empty queue is a cancelled dialog.
struct ScriptedDialogs : BackupFileDialogs {
    // Each exportPath call takes the front path, and importPath does the same with imports; a test
    // pushes one path per dialog it expects.
    std::deque<std::string> exports;
    std::deque<std::string> imports;
    // Every name the view offers for an export is recorded, even when the queue is empty and the
    // dialog counts as cancelled.
    std::vector<std::string> suggested;
    std::optional<std::string> exportPath(QWidget*, const std::string& name) override {
        suggested.push_back(name);
        return next(exports);
    }
    std::optional<std::string> importPath(QWidget*) override { return next(imports); }
    // Pops the front path; an empty queue gives nullopt, which is how a cancelled dialog looks to
    // the view.
    static std::optional<std::string> next(std::deque<std::string>& queue) {
        if (queue.empty())
            return std::nullopt;
        auto path = queue.front();
        queue.pop_front();
        return path;
    }
};

// The view is declared last, so it is destroyed first, before the flags, dialogs and icon provider
// it was built with.
struct Pane {
    RequestFlag addApp;
    RequestFlag refresh;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    AppIconProvider icons{nullptr};
    std::unique_ptr<GeneralSettingsView> view;
    explicit Pane(const SettingsServices& services) {
        view =
            std::make_unique<GeneralSettingsView>(PaneContext{services, addApp, refresh, {}, icons}, dialogs);
        // Every pane starts at 640 by 900 so its layout has a definite size before tests read
        // positions or render; tests needing other room resize again.
        view->resize(640, 900);
    }
};

// Emits the application's activation signal as the desktop would when the user returns to the
// program; the view reconciles the login item on it.
void becomeActive() {
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
}

struct GeneralSettingsViewTest : testing::Test {
    test::PaneServicesFixture fixture;
};

// For each switch: it starts at the saved value, a click flips the saved option, and a hand edit
// of the file that restores the old value turns the switch back.
TEST_F(GeneralSettingsViewTest, EachSwitchSavesItsOptionAndFollowsHandEdits) {
    struct Case {
        GradientSwitch* (GeneralSettingsView::*toggle)() const;
        bool Options::*field;
    };
    // Hot reload last: switched off, the file is no longer watched.
    const Case cases[] = {
        {&GeneralSettingsView::launchAtLoginSwitch, &Options::launchAtLogin},
        {&GeneralSettingsView::checkForUpdatesSwitch, &Options::checkForUpdates},
        {&GeneralSettingsView::analyticsSwitch, &Options::analyticsEnabled},
        {&GeneralSettingsView::hotReloadSwitch, &Options::hotReloadConfig},
    };
    // Without this the analytics switch is disabled (see the privacy test), so its click would
    // save nothing.
    fixture.services.sendsReports = true; // a build that has somewhere to send them
    Pane pane(fixture.services);
    for (const auto& c : cases) {
        // Calls the case's accessor through its member-function pointer to get that switch.
        GradientSwitch* toggle = ((*pane.view).*c.toggle)();
        SCOPED_TRACE(toggle->accessibleName().toStdString());
        const bool before = fixture.saved().options.*c.field;
        EXPECT_EQ(toggle->isChecked(), before);
        toggle->click();
        EXPECT_EQ(fixture.saved().options.*c.field, !before);
        Config edited = fixture.saved();
        edited.options.*c.field = before;
        fixture.editFile(edited);
        // With hot reload on, the store picks the edit up itself; after the last case's click
        // turned it off, the edit has to be loaded by hand.
        if (!fixture.store->config().options.hotReloadConfig)
            fixture.store->reload(); // as the menu's "Reload Config" does
        EXPECT_EQ(toggle->isChecked(), before);
    }
}

// Walks through a successful check, the release row's two buttons, and then a failed check.
TEST_F(GeneralSettingsViewTest, UpdateCheckAndReleaseButtons) {
    Pane pane(fixture.services);
    GeneralSettingsView& view = *pane.view;
    EXPECT_TRUE(view.badge()->isHidden());
    EXPECT_TRUE(view.releaseRow()->isHidden());
    EXPECT_EQ(view.versionLabel()->text(), "1.0.0");

    view.checkButton()->click();
    // While the request is pending, the button shows progress and cannot be pressed again.
    EXPECT_EQ(view.checkButton()->text(), "Checking\u2026");
    EXPECT_FALSE(view.checkButton()->isEnabled());
    EXPECT_TRUE(view.badge()->isHidden());
    fixture.http->respond(
        sim::SimHttpClient::ok(R"({"version": "2.0", "url": "https://downloads.example/2.0"})"));
    // The canned response takes effect only once the runtime runs its due work.
    fixture.runtime->runDue();
    EXPECT_TRUE(view.checkButton()->isEnabled());
    EXPECT_EQ(view.badgeText()->text(), "2.0 available");
    EXPECT_FALSE(view.releaseRow()->isHidden());
    EXPECT_EQ(view.viewReleaseButton()->text(), "View Ovrik 2.0");
    test::renderToPng(view, "general_update_available");

    view.viewReleaseButton()->click();
    EXPECT_EQ(fixture.opener->opened, std::vector<std::string>{"https://downloads.example/2.0"});
    view.copyButton()->click();
    EXPECT_EQ(fixture.clipboard->content, "https://downloads.example/2.0");
    EXPECT_EQ(view.copyButton()->text(), "Copied release page link");
    // By 1.6 simulated seconds the "Copied" title has given way to the button's own title again.
    fixture.runtime->advanceSeconds(1.6);
    EXPECT_EQ(view.copyButton()->text(), "Copy Release Page Link");

    view.checkButton()->click();
    // A failed second check replaces the earlier result, so the release row found before
    // disappears.
    fixture.http->respond(sim::SimHttpClient::failure("The request timed out."));
    fixture.runtime->runDue();
    EXPECT_EQ(view.badgeText()->text(), "Check failed");
    EXPECT_TRUE(view.releaseRow()->isHidden());
}

// A build made without an update address checks nothing: the pane says so instead of offering a
// button that does nothing, and a check asked for anyway (the daily one) leaves a log line.
TEST_F(GeneralSettingsViewTest, ABuildWithoutAnUpdateAddressSaysItDoesNotCheck) {
    auto sink = std::make_shared<sim::CapturingLogSink>();
    Log::setSink(sink);
    // The checker is replaced before the pane is built, so the view reads the addressless checker
    // from the start; 1.0.0 stays as the version.
    fixture.services.updates =
        std::make_shared<UpdateChecker>(*fixture.runtime, fixture.http, fixture.defaults,
                                        UpdateChecker::Environment{"1.0.0", "", "", "Linux 6.1"});
    Pane pane(fixture.services);
    GeneralSettingsView& view = *pane.view;
    EXPECT_FALSE(view.checkButton()->isEnabled());
    EXPECT_FALSE(view.checkForUpdatesSwitch()->isEnabled());
    QStringList footers;
    for (auto* label : view.findChildren<QLabel*>())
        if (label->isVisibleTo(&view))
            footers << label->text();
    EXPECT_TRUE(footers.contains(GeneralPresenter::kNoUpdatesFooter));
    EXPECT_FALSE(footers.contains(GeneralPresenter::kUpdatesFooter));

    // Asked for directly, as the daily check would be; it must log the skip and stay idle rather
    // than send a request.
    fixture.services.updates->check();
    fixture.runtime->runDue();
    EXPECT_TRUE(sink->contains("app", "update check skipped: this build has no update manifest address"));
    EXPECT_EQ(fixture.services.updates->state(), UpdateChecker::State::idle());
    // Resets the sink so later tests do not log into this test's capturing sink.
    Log::setSink(nullptr);
}

// The privacy card is treated as the update card: a build without a report address sends
// nothing, so it neither shows a live switch nor promises reports.
TEST_F(GeneralSettingsViewTest, ThePrivacyCardSaysWhetherThisBuildSendsReports) {
    // Each pass builds a new pane, because the view reads sendsReports when it is constructed.
    for (bool sends : {false, true}) {
        SCOPED_TRACE(sends);
        fixture.services.sendsReports = sends;
        Pane pane(fixture.services);
        GeneralSettingsView& view = *pane.view;
        QStringList footers;
        for (auto* label : view.findChildren<QLabel*>())
            if (label->isVisibleTo(&view))
                footers << label->text();
        EXPECT_EQ(view.analyticsSwitch()->isEnabled(), sends);
        EXPECT_EQ(footers.contains(GeneralPresenter::kNoReportsFooter), !sends);
        EXPECT_EQ(footers.contains(GeneralPresenter::kPrivacyFooter), sends);
        if (!sends) {
            // Taller room so the rendered image holds the whole page.
            view.resize(720, 1400);
            test::renderToPng(view, "general_no_report_address");
        }
    }
}

TEST_F(GeneralSettingsViewTest, LoginItemIsReconciledOnShowAndOnActivation) {
    // Set before the pane is built and shown, so the first reconciliation already sees the entry
    // waiting for approval.
    fixture.loginItems->current = LoginItemStatus::requiresApproval;
    Pane pane(fixture.services);
    GeneralSettingsView& view = *pane.view;
    view.show();
    // Switched off by the desktop: the option stays on, and the row offers to switch it back.
    EXPECT_TRUE(fixture.saved().options.launchAtLogin);
    EXPECT_TRUE(view.launchAtLoginSwitch()->isChecked());
    EXPECT_FALSE(view.approvalRow()->isHidden());
    test::renderToPng(view, "general_autostart_switched_off");
    // Registering again succeeds, so the approval row goes away.
    view.turnOnButton()->click();
    EXPECT_EQ(fixture.loginItems->calls, std::vector<std::string>{"register"});
    EXPECT_TRUE(view.approvalRow()->isHidden());

    // The entry was removed behind our back; coming back to the program turns the switch off.
    fixture.loginItems->current = LoginItemStatus::notRegistered;
    // The status is now notRegistered, so activation turns both the option and the switch off.
    becomeActive();
    EXPECT_FALSE(fixture.saved().options.launchAtLogin);
    EXPECT_FALSE(view.launchAtLoginSwitch()->isChecked());
}

// A note under a card whose text gives way to a shorter one keeps its height until it goes: the
// rows below it, and the page scrolled to its end, stay under the pointer. Its room goes with it.
TEST_F(GeneralSettingsViewTest, AShorterNoteUnderACardMovesNoRow) {
    // Needed so the turn-on button, which these steps click, is on screen.
    fixture.loginItems->current = LoginItemStatus::requiresApproval;
    Pane pane(fixture.services);
    GeneralSettingsView& view = *pane.view;
    // Small enough that the page scrolls, which the backup half of this test relies on.
    view.resize(520, 420);
    view.show();
    // Several passes of the event loop, so layout work posted while earlier events were handled is
    // also done before positions are read.
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    // The y of a widget's top-left corner in view coordinates; this changes both when rows above
    // it grow or shrink and when the page scrolls.
    auto at = [&](QWidget* w) { return w->mapTo(&view, QPoint(0, 0)).y(); };

    // The login item's trouble, said at length, then briefly: the Updates card stays put.
    fixture.loginItems->failure =
        "the folder that holds the desktop's autostart entries is on a file system mounted read-only, "
        "so no entry can be written there";
    view.turnOnButton()->click();
    settle();
    QLabel* trouble = view.configurationCard()->footer();
    ASSERT_FALSE(trouble->isHidden());
    // Measured while the long note is showing; the shorter note must not move the row from here.
    const int updates = at(view.checkForUpdatesSwitch());
    fixture.loginItems->failure = "no room";
    view.turnOnButton()->click();
    settle();
    ASSERT_TRUE(trouble->text().contains("no room"));
    EXPECT_EQ(at(view.checkForUpdatesSwitch()), updates) << "a shorter note came";
    // Gone: the room goes with it.
    fixture.loginItems->failure.reset();
    view.turnOnButton()->click();
    settle();
    EXPECT_TRUE(trouble->isHidden());
    // Once the note is hidden, its height is given back, so the Updates row moves up.
    EXPECT_LT(at(view.checkForUpdatesSwitch()), updates);

    // At the page's end, what an import did, then a shorter word of an export: the page does not
    // pull back under the pointer.
    fixture.fs->write("/home/user/empty.json", "{}");
    // Importing an empty object is still a valid import, so the footer reports success.
    pane.dialogs->imports.push_back("/home/user/empty.json");
    view.importButton()->click();
    fixture.runtime->runDue();
    settle();
    ASSERT_TRUE(view.backupCard()->footer()->text().startsWith("Imported"))
        << view.backupCard()->footer()->text().toStdString();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    // The page must be able to scroll, or scrolling to its end would test nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    settle();
    // Position of the export button while the page is scrolled to its end with the longer import
    // note.
    const int exportAt = at(view.exportButton());
    pane.dialogs->exports.push_back("/home/user/ovrik-settings.json");
    view.exportButton()->click();
    settle();
    ASSERT_TRUE(view.backupCard()->footer()->text().startsWith("Exported"));
    EXPECT_EQ(at(view.exportButton()), exportAt) << "a shorter note came";
}

// A folder nobody may write into, root included: read-only bits, and the immutable flag where
// the bits alone do not stop the process. False when neither can be had here.
bool makeUnwritable(const std::string& folder) {
    // Read and search bits only for the owner; this stops an ordinary process from creating files
    // but not root.
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Tries to create a file in the folder and removes it again; whether the file could be opened
    // is the answer.
    auto writable = [&] {
        const std::string probe = folder + "/.probe";
        std::ofstream out(probe);
        const bool ok = static_cast<bool>(out);
        out.close();
        std::filesystem::remove(probe);
        return ok;
    };
    // The permission bits were enough for this process.
    if (!writable())
        return true;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The comma operator adds the immutable flag and tries to set it only if reading the flags
    // worked; setting it needs a file system that supports it and the right privilege, so either
    // step may fail.
    bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
               (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(fd);
    // True only when the flag was set and the probe is then refused.
    return set && !writable();
}

// The immutable flag is cleared first, because changing the mode of an immutable folder is
// refused, and std::filesystem::permissions throws on failure.
void makeWritable(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

// The round trip needs no folder watch.
struct QuietWatcher : platform::DirectoryWatcher {
    struct Watch : platform::DirectoryWatch {
        void cancel() override {}
    };
    // Hands back a watch that never calls its callback, so the store only sees changes it makes
    // itself.
    std::unique_ptr<platform::DirectoryWatch> watch(const std::string&, std::function<void()>) override {
        return std::make_unique<Watch>();
    }
};

// Uses a real temporary home and file system, so the export file and the store's config file are
// real files on disk.
TEST(GeneralBackup, ExportThenImportThroughTheDialogsInARealHome) {
    test::TempHome home;
    sim::SimRuntime runtime;
    auto files = std::make_shared<linux_::PosixFileSystem>();
    auto store = std::make_shared<SettingsStore>(
        std::make_shared<FileConfigStore>(runtime, files, std::make_shared<QuietWatcher>()), files);
    SettingsServices services;
    services.settings = store;
    services.version = "1.0.0";
    Pane pane(services);
    GeneralSettingsView& view = *pane.view;
    // The footer the backup card shows when nothing has failed.
    const CardFooter normal{GeneralPresenter::kBackupFooter, false};
    auto footer = [&] {
        return CardFooter{view.backupCard()->footer()->text().toStdString(),
                          view.backupCard()->footerIsError()};
    };

    // A non-ASCII name, so the export and its decoding have to carry UTF-8 text through unchanged.
    store->upsertApplication("Caf\u00e9", {"org.example.Cafe", {"option", "c"}, true});
    const Config exported = store->config();
    const std::string backup = home.file("Documents/ovrik-settings.json");
    std::filesystem::create_directories(home.file("Documents"));
    pane.dialogs->exports.push_back(backup);
    view.exportButton()->click();
    EXPECT_EQ(pane.dialogs->suggested, std::vector<std::string>{"ovrik-settings.json"});
    EXPECT_EQ(footer(), (CardFooter{"Exported the settings to \u201covrik-settings.json\u201d.", false}));
    test::renderToPng(view, "general_exported");
    EXPECT_EQ(ConfigCodec::decode(*files->read(backup)), exported);

    // Removing the app gives the import something to restore, which the checks on the store and on
    // the config file then prove.
    store->removeApplication("Caf\u00e9");
    pane.dialogs->imports.push_back(backup);
    view.importButton()->click();
    EXPECT_EQ(store->config(), exported);
    EXPECT_EQ(ConfigCodec::decode(*files->read(home.file(".config/ovrik/config.json"))), exported);
    EXPECT_EQ(footer(), normal);

    // A text file, then a cancelled dialog: the failure stays until an import succeeds.
    std::ofstream(home.file("notes.json")) << "not settings";
    pane.dialogs->imports.push_back(home.file("notes.json"));
    view.importButton()->click();
    EXPECT_EQ(footer(), (CardFooter{GeneralPresenter::kInvalidBackup, true}));
    // The queue is empty now, so this dialog is cancelled; a cancelled import leaves the earlier
    // failure in place.
    view.importButton()->click();
    EXPECT_EQ(footer(), (CardFooter{GeneralPresenter::kInvalidBackup, true}));
    test::renderToPng(view, "general_import_failed");
    pane.dialogs->imports.push_back(backup);
    view.importButton()->click();
    EXPECT_EQ(footer(), normal);

    const std::string locked = home.file("locked");
    // The folder may be half-locked at this point, so it is made writable again before skipping so
    // the temporary home can be removed.
    if (!makeUnwritable(locked)) {
        makeWritable(locked);
        GTEST_SKIP() << "no way to make a folder unwritable for this process here";
    }
    pane.dialogs->exports.push_back(locked + "/ovrik-settings.json");
    view.exportButton()->click();
    const CardFooter failed = footer();
    // Restored right after the footer is read and before any check, so the folder is writable
    // again for cleanup whatever the checks find.
    makeWritable(locked);
    EXPECT_TRUE(failed.isError);
    EXPECT_TRUE(failed.text.starts_with("Couldn't save \u201covrik-settings.json\u201d: ")) << failed.text;
    // The failed save must leave no partial file behind.
    EXPECT_FALSE(std::filesystem::exists(locked + "/ovrik-settings.json"));
}

} // namespace
} // namespace ovrik
