#pragma once

#include "core/config/SettingsStore.h"
#include "core/settings/SettingsServices.h"
#include "core/support/Signal.h"
#include "core/theming/Color.h"
#include "core/updates/UpdateChecker.h"
#include "platform/LoginItems.h"
#include "platform/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ovrik {

// A small state label beside the version.
struct UpdateBadge {
    std::string text;
    std::string symbol;
    Color tint;
    bool operator==(const UpdateBadge&) const = default;
};

// The note under a card; an error is drawn in red.
struct CardFooter {
    std::string text;
    bool isError = false;
    bool operator==(const CardFooter&) const = default;
};

// The General pane's logic: the login item kept in step with the option, the update state and
// its actions, and the settings backup. The switches themselves are bindings of the settings
// store. Create with create(); delayed work holds it weakly. Main thread.
class GeneralPresenter : public std::enable_shared_from_this<GeneralPresenter> {
public:
    static constexpr platform::Duration kCopiedFeedback = platform::millis(1600);
    static constexpr const char* kBackupFileName = "ovrik-settings.json";
    static constexpr const char* kUpdatesFooter =
        "Checks for a new version once a day and lets you know. Download it from the release page, "
        "or copy the page's link. Ovrik never updates itself silently.";
    static constexpr const char* kNoUpdatesFooter =
        "This build doesn't check for updates: it was made without an address to ask. Your "
        "distribution or the project's release page tells you of new versions.";
    static constexpr const char* kPrivacyFooter =
        "Sends anonymous crash reports and coarse usage (like app launches) so we can fix problems and "
        "improve Ovrik. It never includes window titles, app names, your settings, or any personal data. "
        "You can turn it off any time.";
    static constexpr const char* kNoReportsFooter =
        "This build sends no crash reports or diagnostics: it was made without an address to send "
        "them to. Nothing leaves your computer.";
    static constexpr const char* kBackupFooter =
        "Save every Ovrik setting to a file, or restore from one. (Individual themes can also be shared "
        "via each Appearance pane's share code.)";
    static constexpr const char* kInvalidBackup = "That file isn't a valid Ovrik settings file.";
    static constexpr const char* kApprovalText = "Your desktop has switched off Ovrik's autostart entry.";

    static std::shared_ptr<GeneralPresenter> create(const SettingsServices& services);
    GeneralPresenter(const GeneralPresenter&) = delete;
    GeneralPresenter& operator=(const GeneralPresenter&) = delete;

    // Derived texts, by the update checker's state.
    static std::optional<UpdateBadge> updateBadge(const UpdateChecker::State& state);
    static std::string checkButtonTitle(const UpdateChecker::State& state);
    static bool checkButtonEnabled(const UpdateChecker::State& state);
    // "View Ovrik 2.0" and the copy button, only while a newer version is available.
    static bool showsReleaseButtons(const UpdateChecker::State& state);
    static std::string viewReleaseTitle(const UpdateChecker::State& state);
    static std::string copyButtonTitle(bool copied);
    // A registration that waits for the user counts as on.
    static bool loginItemCountsAsOn(platform::LoginItemStatus status);

    UpdateChecker::State updateState() const;
    // Whether this build can check for updates at all (it has a manifest address).
    bool checksForUpdates() const { return services_.updates && services_.updates->canCheck(); }
    bool sendsReports() const { return services_.sendsReports; }
    // The running version, "-" without one.
    std::string versionText() const;
    bool copied() const { return copied_; }
    // The release page of the latest version, when it is an https address (nothing else is
    // opened or copied).
    std::optional<std::string> releasePage() const;
    platform::LoginItemStatus loginItemStatus() const { return loginItemStatus_; }
    // While the desktop keeps our autostart entry switched off.
    bool showsApprovalRow() const { return loginItemStatus_ == platform::LoginItemStatus::requiresApproval; }
    // Why the entry could not be switched on again, until it is.
    const std::optional<std::string>& loginItemError() const { return loginItemError_; }
    CardFooter backupFooter() const;

    // The pane came into view, or the program became active while it is shown: the option
    // follows the login item the desktop actually holds.
    void reconcileLoginItem();
    // Rewrites the autostart entry so that it is in effect again.
    void turnOnLoginItem();
    void checkForUpdates();
    void openReleasePage();
    // Puts the release page's address on the clipboard; the button says so for 1.6 s.
    void copyReleasePage();
    // Writes the backup; a failure is shown under the Backup card with its reason.
    void exportTo(const std::string& path);
    // Adopts a backup, read off the main thread when there is a runtime; the footer says so
    // while it is read, then whether it was imported or why not.
    void importFrom(const std::string& path);
    bool importing() const { return importsUnderWay_ > 0; }

    // After anything the pane shows may have changed.
    Signal<> changed;

private:
    explicit GeneralPresenter(const SettingsServices& services);
    void start();
    void readLoginItemStatus();

    void finishImport(const std::string& name, const SettingsStore::ImportResult& result);

    enum class BackupNote {
        none,
        importing,
        imported, // with parts left out
        invalidFile,
        tooLarge,
        importedDefaults, // a file without any section: every setting is at its default
        notSaved,
        exported,
        exportFailed
    };

    SettingsServices services_;
    platform::LoginItemStatus loginItemStatus_ = platform::LoginItemStatus::notRegistered;
    std::optional<std::string> loginItemError_;
    bool lastLaunchAtLogin_ = false;
    bool copied_ = false;
    BackupNote backupNote_ = BackupNote::none;
    // The file the note is about, its size when refused as too large, and how many parts of it
    // reading left out.
    std::string backupName_;
    std::uint64_t backupSize_ = 0;
    std::size_t leftOut_ = 0;
    int importsUnderWay_ = 0;
    std::string exportError_;
    Connection configChanged_;
    Connection updatesChanged_;
};

} // namespace ovrik
