/*
 * Drives the General settings pane: the autostart entry, update checks and the release page, and
 * settings export and import with a footer describing the last outcome. create() constructs the
 * presenter and then calls start(), so the handlers can hold a weak pointer. Each handler and
 * delayed task locks that pointer first and does nothing once the presenter is gone. State only
 * the pane needs (login item status, the copied flag, the backup note) lives here, and every
 * change to it, to the configuration or to the update checker emits `changed`. Optional services
 * are checked before each use; when absent, the code works synchronously or does nothing.
 */
#include "core/settings/GeneralPresenter.h"

#include "core/config/FileConfigStore.h"
#include "core/settings/SettingsTexts.h"
#include "core/support/Log.h"
#include "platform/Clipboard.h"
#include "platform/UrlOpener.h"

namespace ovrik {

using platform::LoginItemStatus;
using Kind = UpdateChecker::State::Kind;

// weak_from_this works only once a shared_ptr owns the object, so start() must follow construction
// here.
std::shared_ptr<GeneralPresenter> GeneralPresenter::create(const SettingsServices& services) {
    std::shared_ptr<GeneralPresenter> presenter(new GeneralPresenter(services));
    presenter->start();
    return presenter;
}

GeneralPresenter::GeneralPresenter(const SettingsServices& services) : services_(services) {
    // Remembers launchAtLogin so that the configuration handler can tell when that option, among
    // all others, has changed.
    readLoginItemStatus();
    lastLaunchAtLogin_ = services_.settings->config().options.launchAtLogin;
}

void GeneralPresenter::start() {
    std::weak_ptr<GeneralPresenter> weak = weak_from_this();
    configChanged_ = services_.settings->configChanged.connect([weak](const Config& config) {
        auto self = weak.lock();
        if (!self)
            return;
        if (config.options.launchAtLogin != self->lastLaunchAtLogin_) {
            self->lastLaunchAtLogin_ = config.options.launchAtLogin;
            // The shell registers or unregisters the item when it applies this very change,
            // which happens after the views have seen it: read the status once that is done.
            if (self->services_.runtime) {
                self->services_.runtime->main().async([weak] {
                    if (auto again = weak.lock()) {
                        again->readLoginItemStatus();
                        again->changed.emit();
                    }
                });
            } else {
                // Without a runtime there is no queue to defer to, so the status is read at once.
                self->readLoginItemStatus();
            }
        }
        // Emitted for every configuration change. When launchAtLogin moved and a runtime exists,
        // the deferred read emits a second time.
        self->changed.emit();
    });
    if (services_.updates)
        updatesChanged_ = services_.updates->changed.connect([weak] {
            if (auto self = weak.lock())
                self->changed.emit();
        });
}

// Idle and checking states show no badge.
std::optional<UpdateBadge> GeneralPresenter::updateBadge(const UpdateChecker::State& state) {
    switch (state.kind) {
    case Kind::idle:
    case Kind::checking:
        return std::nullopt;
    case Kind::upToDate:
        return UpdateBadge{"Up to date", "checkmark.circle.fill", Color::system(SystemColor::green)};
    case Kind::available:
        // The checker's text is shown as it stands, followed by "available".
        return UpdateBadge{state.text + " available", "arrow.up.circle.fill",
                           Color::system(SystemColor::orange)};
    case Kind::failed:
        // The message itself stays out of the pane.
        return UpdateBadge{"Check failed", "exclamationmark.triangle.fill",
                           Color::system(SystemColor::secondaryText)};
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

std::string GeneralPresenter::checkButtonTitle(const UpdateChecker::State& state) {
    return state.kind == Kind::checking ? "Checking\u2026" : "Check for Updates";
}

bool GeneralPresenter::checkButtonEnabled(const UpdateChecker::State& state) {
    return state.kind != Kind::checking;
}

bool GeneralPresenter::showsReleaseButtons(const UpdateChecker::State& state) {
    return state.kind == Kind::available;
}

std::string GeneralPresenter::viewReleaseTitle(const UpdateChecker::State& state) {
    return "View Ovrik " + state.text;
}

std::string GeneralPresenter::copyButtonTitle(bool copied) {
    return copied ? "Copied release page link" : "Copy Release Page Link";
}

bool GeneralPresenter::loginItemCountsAsOn(LoginItemStatus status) {
    // An entry that is awaiting approval counts as on, as does an enabled one; every other status
    // is off.
    return status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
}

UpdateChecker::State GeneralPresenter::updateState() const {
    // Without a checker the state reads as idle, so no badge shows.
    return services_.updates ? services_.updates->state() : UpdateChecker::State::idle();
}

std::string GeneralPresenter::versionText() const {
    return SettingsTexts::versionOrHyphen(services_.version);
}

std::optional<std::string> GeneralPresenter::releasePage() const {
    // Only an https URL counts as a release page. Anything else yields nothing, which also makes
    // open and copy do nothing.
    if (!services_.updates || !UpdateChecker::isHttpsUrl(services_.updates->latestURL()))
        return std::nullopt;
    return services_.updates->latestURL();
}

CardFooter GeneralPresenter::backupFooter() const {
    const std::string name = SettingsTexts::quoted(backupName_);
    switch (backupNote_) {
    case BackupNote::none:
        break;
    case BackupNote::importing:
        return {"Reading " + name + "\u2026", false};
    case BackupNote::imported:
        // Singular and plural follow the count: with 1 part it reads "one part ... left it out",
        // and with 3 it reads "3 parts ... left them out".
        return {"Imported " + name + ". Ovrik couldn't read " +
                    (leftOut_ == 1 ? std::string("one part") : std::to_string(leftOut_) + " parts") +
                    " of it and left " + (leftOut_ == 1 ? "it" : "them") + " out; the log names each.",
                false};
    case BackupNote::invalidFile:
        return {kInvalidBackup, true};
    case BackupNote::tooLarge:
        return {name + " is " + fileSizeText(backupSize_) +
                    ", larger than any Ovrik settings file (at most " +
                    fileSizeText(FileConfigStore::kMaxFileBytes) + "). Nothing was imported.",
                true};
    case BackupNote::importedDefaults:
        return {"Imported " + name +
                    ". It has none of the sections \u201coptions\u201d, \u201capplications\u201d, "
                    "\u201cspaces\u201d or \u201cpalette\u201d, so every setting is back to its default.",
                false};
    case BackupNote::notSaved:
        return {"The settings were read but couldn't be saved to the configuration file. Nothing changed.",
                true};
    case BackupNote::exported:
        return {"Exported the settings to " + name + ".", false};
    case BackupNote::exportFailed:
        return {exportError_, true};
    }
    // The none note leaves the switch and falls through to the default footer.
    return {kBackupFooter, false};
}

void GeneralPresenter::readLoginItemStatus() {
    loginItemStatus_ = services_.loginItems ? services_.loginItems->status() : LoginItemStatus::notRegistered;
    // An earlier error is dropped once the approval row no longer shows, so it does not outlive
    // the status it described.
    if (!showsApprovalRow())
        loginItemError_.reset();
}

// Makes the stored option follow the system: it is on when the entry is enabled or awaiting
// approval. The configuration is written only when it differs, but `changed` is emitted either
// way.
void GeneralPresenter::reconcileLoginItem() {
    readLoginItemStatus();
    const bool on = loginItemCountsAsOn(loginItemStatus_);
    if (services_.settings->config().options.launchAtLogin != on)
        services_.settings->update([on](Config& c) { c.options.launchAtLogin = on; });
    changed.emit();
}

void GeneralPresenter::turnOnLoginItem() {
    if (!services_.loginItems)
        return;
    // On failure the error is logged and kept for the pane. The status is read again whether or
    // not the registration succeeded.
    auto result = services_.loginItems->registerItem();
    if (!result) {
        Log::app.error("failed to turn the autostart entry on: %{public}s", result.error());
        loginItemError_ = "Couldn't turn the autostart entry on: " + result.error() + ".";
    }
    readLoginItemStatus();
    changed.emit();
}

void GeneralPresenter::checkForUpdates() {
    // The outcome arrives through the checker's state.
    if (services_.updates)
        services_.updates->check();
}

void GeneralPresenter::openReleasePage() {
    auto page = releasePage();
    if (!page || !services_.urlOpener)
        return;
    if (!services_.urlOpener->open(*page))
        Log::app.error("failed to open release page %{public}s", *page);
}

void GeneralPresenter::copyReleasePage() {
    auto page = releasePage();
    if (!page || !services_.clipboard)
        return;
    services_.clipboard->setText(*page);
    copied_ = true;
    changed.emit();
    if (!services_.runtime)
        return;
    // Every copy clears the flag 1.6 s after itself; a later copy does not postpone an earlier
    // one's reset.
    std::weak_ptr<GeneralPresenter> weak = weak_from_this();
    services_.runtime->main().asyncAfter(kCopiedFeedback, [weak] {
        if (auto self = weak.lock()) {
            self->copied_ = false;
            self->changed.emit();
        }
    });
}

void GeneralPresenter::exportTo(const std::string& path) {
    platform::IoError error;
    // When there is no slash, npos + 1 wraps to 0, so the whole path is used as the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // The file is written where the dialog closed, out of sight: the footer says it was.
    if (services_.settings->exportConfig(path, &error)) {
        backupNote_ = BackupNote::exported;
        backupName_ = name;
    } else {
        backupNote_ = BackupNote::exportFailed;
        // An empty error message is replaced by a generic reason.
        exportError_ = "Couldn't save " + SettingsTexts::quoted(name) + ": " +
                       (error.message.empty() ? std::string("the file couldn't be written") : error.message) +
                       ".";
    }
    changed.emit();
}

void GeneralPresenter::importFrom(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // Without a runtime the import runs synchronously and finishes before this returns, with no
    // "importing" note shown.
    if (!services_.runtime) {
        finishImport(name, services_.settings->importConfig(path));
        return;
    }
    // Counts imports still running; each completion callback that finds the presenter alive
    // decrements it.
    ++importsUnderWay_;
    backupNote_ = BackupNote::importing;
    backupName_ = name;
    changed.emit();
    // The import goes on when the pane goes away; only its note is lost then.
    std::weak_ptr<GeneralPresenter> weak = weak_from_this();
    services_.settings->importConfig(path, *services_.runtime,
                                     [weak, name](const SettingsStore::ImportResult& result) {
                                         if (auto self = weak.lock()) {
                                             --self->importsUnderWay_;
                                             self->finishImport(name, result);
                                         }
                                     });
}

void GeneralPresenter::finishImport(const std::string& name, const SettingsStore::ImportResult& result) {
    using Failure = SettingsStore::ImportFailure;
    // Set again here because the synchronous path never set the name before.
    backupName_ = name;
    backupSize_ = result.size;
    leftOut_ = result.repairs.size();
    // A successful import with no sections shows the defaults note even if there were repairs. A
    // clean import with no repairs returns to the default footer. Among failures, tooLarge and
    // notSaved get their own notes, and every other failure shows as an invalid file.
    if (!result.failure)
        backupNote_ = result.withoutSections ? BackupNote::importedDefaults
                      : leftOut_ == 0        ? BackupNote::none
                                             : BackupNote::imported;
    else if (*result.failure == Failure::tooLarge)
        backupNote_ = BackupNote::tooLarge;
    else if (*result.failure == Failure::notSaved)
        backupNote_ = BackupNote::notSaved;
    else
        backupNote_ = BackupNote::invalidFile;
    changed.emit();
}

} // namespace ovrik
