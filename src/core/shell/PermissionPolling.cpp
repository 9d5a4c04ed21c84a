#include "core/shell/PermissionPolling.h"

#include "core/support/Log.h"

namespace ovrik {

std::shared_ptr<PermissionPolling> PermissionPolling::create(platform::Runtime& runtime, Dependencies deps) {
    return std::shared_ptr<PermissionPolling>(new PermissionPolling(runtime, std::move(deps)));
}

PermissionPolling::PermissionPolling(platform::Runtime& runtime, Dependencies deps)
    : runtime_(runtime), deps_(std::move(deps)) {}

void PermissionPolling::armTapIfPermitted() {
    if (deps_.permissions->allGranted() && !tapArmed_) {
        tapArmed_ = deps_.switching->tap().start();
        // These run even when the tap failed to start; the registry start acts only the first time.
        deps_.switching->startRegistry();
        deps_.switching->setTrackedBundleIds(deps_.trackedBundleIds());
        schedulePrewarm();
        if (tapArmed_)
            startTapWatchdog();
    }
    deps_.updateStatusItem();
}

void PermissionPolling::schedulePrewarm() {
    if (prewarm_)
        return;
    // On a later turn of the main queue: the grabs are in place now, and the first chord is
    // served before the views are laid out and the palette's window cache is filled.
    std::weak_ptr<PermissionPolling> weak = weak_from_this();
    prewarm_ = platform::makeWorkItem([weak] {
        if (auto self = weak.lock()) {
            self->deps_.switching->prewarmPalette();
            self->deps_.switching->prewarmHUD();
        }
    });
    runtime_.main().asyncAfter(kDeferredStartDelay, prewarm_);
}

void PermissionPolling::refreshPermissionState() {
    const bool granted = deps_.permissions->isGranted(Permission::accessibility);
    if (seenGrant_ && *seenGrant_ != granted)
        Log::app.notice(
            granted ? "an EWMH window manager runs now: chords, the overlay and desktop switching work"
                    : "the EWMH window manager is gone: chords, the overlay and desktop switching wait "
                      "until one runs");
    seenGrant_ = granted;
    if (granted != deps_.ui->onboardingAccessibilityGranted())
        deps_.ui->setOnboardingAccessibilityGranted(granted);
    if (deps_.desktopFacts)
        deps_.desktopFacts->setWindowManager(granted);
    if (!granted && tapArmed_) {
        deps_.switching->tap().stop();
        disarm();
    }
    armTapIfPermitted();
    keepTapEnabled();
    reschedulePermissionPolling();
}

void PermissionPolling::startPermissionPolling() {
    refreshPermissionState();
}

platform::Duration PermissionPolling::desiredPollInterval() const {
    if (!deps_.permissions->allGranted())
        return kFastInterval;
    if (!tapArmed_)
        return kFastInterval;
    // A window that shows the grant follows it as closely as the welcome window does.
    if (deps_.ui->isOnboardingVisible() || (deps_.settingsShown && deps_.settingsShown()))
        return kFastInterval;
    return kSlowInterval;
}

void PermissionPolling::reschedulePermissionPolling() {
    const auto interval = desiredPollInterval();
    if (pollTimer_) {
        if (interval == pollInterval_)
            return;
        pollTimer_->invalidate();
    }
    std::weak_ptr<PermissionPolling> weak = weak_from_this();
    pollTimer_ = runtime_.scheduleTimer(interval, true, interval / 10, [weak] {
        if (auto self = weak.lock())
            self->refreshPermissionState();
    });
    pollInterval_ = interval;
}

void PermissionPolling::startTapWatchdog() {
    if (tapWatchdog_)
        return;
    std::weak_ptr<PermissionPolling> weak = weak_from_this();
    tapWatchdog_ = runtime_.scheduleTimer(kWatchdogInterval, true, kWatchdogTolerance, [weak] {
        if (auto self = weak.lock())
            self->keepTapEnabled();
    });
}

void PermissionPolling::keepTapEnabled() {
    if (!tapArmed_)
        return;
    if (deps_.switching->tap().ensureEnabled())
        return;
    disarm();
    // The fast rate applies now that the tap is down, so it is re-armed within one short interval.
    if (pollTimer_)
        reschedulePermissionPolling();
}

void PermissionPolling::disarm() {
    tapArmed_ = false;
    if (tapWatchdog_) {
        tapWatchdog_->invalidate();
        tapWatchdog_.reset();
    }
}

void PermissionPolling::wireOnboarding() {
    std::weak_ptr<PermissionPolling> weak = weak_from_this();
    OnboardingCallbacks callbacks;
    callbacks.onGrant = [weak](Permission permission) {
        auto self = weak.lock();
        if (!self)
            return;
        // The system prompts once per run at most; later presses go to where the grant is made.
        if (self->promptedPermissions_.insert(permission).second)
            self->deps_.permissions->request(permission);
        else
            self->deps_.permissions->openSettings(permission);
    };
    callbacks.onOpenSettings = [weak] {
        if (auto self = weak.lock(); self && self->deps_.openSettings)
            self->deps_.openSettings();
    };
    callbacks.onClose = [weak] {
        if (auto self = weak.lock())
            self->deps_.ui->closeOnboarding();
    };
    deps_.ui->wireOnboarding(std::move(callbacks));
}

void PermissionPolling::showOnboarding() {
    refreshPermissionState();
    deps_.ui->showOnboarding();
}

void PermissionPolling::stop() {
    if (prewarm_)
        prewarm_->cancel();
    if (pollTimer_)
        pollTimer_->invalidate();
    if (tapWatchdog_)
        tapWatchdog_->invalidate();
}

} // namespace ovrik
