/*
 * Decides when the UpdateChecker runs and how its outcome reaches the user. startUpdateChecking
 * runs one check at once and then a repeating timer, both silent. checkForUpdates checks and then
 * shows the outcome in a modal alert. Every callback holds the presenter weakly, so a check or
 * timer that outlives it does nothing. presentWhatsNewIfUpdated compares the running version with
 * the one last recorded in defaults, and schedules the what's-new window once for a newer version
 * that heads the changelog.
 */
#include "core/updates/UpdatePresenter.h"

#include "core/support/Log.h"
#include "core/updates/Changelog.h"

namespace ovrik {

using Kind = UpdateChecker::State::Kind;

// appVersion_ reads deps_ in its initializer, which works only because deps_ is declared before
// it.
UpdatePresenter::UpdatePresenter(platform::Runtime& runtime, Dependencies deps)
    : runtime_(runtime), deps_(std::move(deps)),
      appVersion_(deps_.appVersion.empty() ? "\u2014" : deps_.appVersion) {}

void UpdatePresenter::startUpdateChecking() {
    // A missing checksAllowed counts as not allowed.
    if (!deps_.checksAllowed || !deps_.checksAllowed())
        return;
    // Any recorded timer, even one stopped by stop(), prevents a second start.
    if (updateTimer_)
        return;
    runAutomaticCheck();
    std::weak_ptr<UpdatePresenter> weak = weak_from_this();
    // The permission is read again at each firing, so turning checks off skips them without
    // cancelling the timer. The tolerance is a tenth of the 86400-second interval.
    updateTimer_ = runtime_.scheduleTimer(kCheckInterval, true, kCheckTolerance, [weak] {
        auto self = weak.lock();
        if (self && self->deps_.checksAllowed && self->deps_.checksAllowed())
            self->runAutomaticCheck();
    });
}

void UpdatePresenter::runAutomaticCheck() {
    if (!deps_.updater)
        return;
    std::weak_ptr<UpdatePresenter> weak = weak_from_this();
    // Automatic checks only notify; they never show an alert.
    deps_.updater->check([weak] {
        auto self = weak.lock();
        if (self && self->onCheckFinished)
            self->onCheckFinished();
    });
}

void UpdatePresenter::checkForUpdates() {
    if (!deps_.updater)
        return;
    std::weak_ptr<UpdatePresenter> weak = weak_from_this();
    deps_.updater->check([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->presentUpdateResult();
        if (self->onCheckFinished)
            self->onCheckFinished();
    });
}

void UpdatePresenter::presentUpdateResult() {
    // While an alert is up, another call returns at once instead of stacking a second alert.
    if (isPresentingUpdateAlert_ || !deps_.updater || !deps_.ui)
        return;
    const auto kind = deps_.updater->state().kind;
    if (kind == Kind::idle || kind == Kind::checking)
        return;
    isPresentingUpdateAlert_ = true;
    // The state may have moved on while the program came forward; read it again.
    const auto state = deps_.updater->state();
    switch (state.kind) {
    case Kind::failed:
        deps_.ui->runModalAlert({"Couldn't check for updates", state.text, {}});
        break;
    case Kind::upToDate:
        deps_.ui->runModalAlert(
            {"You're up to date", "Ovrik " + appVersion_ + " is the latest version.", {}});
        break;
    case Kind::available: {
        const int response = deps_.ui->runModalAlert(
            {"Ovrik " + state.text + " is available",
             "You're on " + appVersion_ + ". Update with Homebrew or download the latest release.",
             {"View Release", "Copy brew Command", "Skip This Version"}});
        // Responses are positions in the button list: 0 View Release, 1 Copy brew Command, 2 Skip
        // This Version.
        if (response == 0)
            openLatestRelease();
        else if (response == 1)
            deps_.ui->copyToPasteboard(kBrewCommand);
        // Only the third button skips: an alert closed some other way must not drop a version.
        else if (response == 2)
            deps_.updater->skipVersion(state.text);
        break;
    }
    default:
        break;
    }
    isPresentingUpdateAlert_ = false;
}

void UpdatePresenter::openLatestRelease() {
    if (!deps_.updater || !deps_.opener)
        return;
    const auto& url = deps_.updater->latestURL();
    if (url.empty() || !deps_.opener->open(url))
        Log::app.error("failed to open release page %{public}s", url);
}

void UpdatePresenter::presentWhatsNewIfUpdated() {
    if (!deps_.defaults)
        return;
    const std::string current = appVersion_;
    const auto last = deps_.defaults->string(kLastShownWhatsNewKey);
    // With nothing recorded, as on a first install, the version is recorded and nothing is shown.
    if (!last) {
        deps_.defaults->setValue(kLastShownWhatsNewKey, current);
        return;
    }
    const auto* latest = Changelog::latest();
    // Example: last "1.2", running "1.3", newest entry "1.3" shows the window. If the newest entry
    // is "1.2", nothing is shown and "1.2" stays recorded.
    if (!UpdateChecker::isNewer(current, *last) || !latest || latest->version != current)
        return;
    // Recorded before scheduling, so the window is offered at most once per version even if it
    // never appears.
    deps_.defaults->setValue(kLastShownWhatsNewKey, current);
    std::weak_ptr<UpdatePresenter> weak = weak_from_this();
    runtime_.main().asyncAfter(kWhatsNewDelay, [weak] {
        if (auto self = weak.lock())
            self->showWhatsNewWindow();
    });
}

void UpdatePresenter::showWhatsNewWindow() {
    if (deps_.ui)
        deps_.ui->showWhatsNewWindow();
}

void UpdatePresenter::stop() {
    // The timer stays recorded, so a late configuration change cannot start another.
    if (updateTimer_)
        updateTimer_->invalidate();
}

} // namespace ovrik
