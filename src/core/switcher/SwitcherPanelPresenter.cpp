/*
 * Drives one overlay surface through fade-in, fade-out and instant hiding, and keeps the model's
 * presented flag in step with it. A generation counter is bumped by present, dismiss and teardown,
 * and deferred work checks it before acting, so only the latest request takes effect. Each fade is
 * a repeating frame timer plus a work item at its end that sets the final alpha; stopFade cancels
 * both, so a new fade replaces any running one. While presented, a repeating watchdog restores the
 * floating level, membership of all desktops, full alpha and the flag. It also orders the surface
 * in again when it is hidden or held on a desktop other than the active one.
 */
#include "core/switcher/SwitcherPanelPresenter.h"

#include "core/support/Log.h"

#include <charconv>
#include <cmath>

namespace ovrik {

namespace {

// Shortest round-trip decimal, always with a fractional part ("1.0", "0.25").
std::string decimal(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, ec == std::errc() ? end : buf);
    // A result with no point, exponent or letter of "nan" or "inf" gets ".0" added. So 1 prints as
    // "1.0", while 1e+20 and nan stay as they are.
    if (s.find_first_of(".en") == std::string::npos)
        s += ".0";
    return s;
}

} // namespace

std::shared_ptr<SwitcherPanelPresenter>
SwitcherPanelPresenter::create(platform::Runtime& runtime, std::shared_ptr<SwitcherViewModel> model,
                               SwitcherPanelSurface& surface) {
    return std::shared_ptr<SwitcherPanelPresenter>(
        new SwitcherPanelPresenter(runtime, std::move(model), surface));
}

SwitcherPanelPresenter::SwitcherPanelPresenter(platform::Runtime& runtime,
                                               std::shared_ptr<SwitcherViewModel> model,
                                               SwitcherPanelSurface& surface)
    : runtime_(runtime), model_(std::move(model)), surface_(surface) {
    // The model counts as not presented until a present's deferred step sets it.
    model_->setIsPresented(false);
}

SwitcherPanelPresenter::~SwitcherPanelPresenter() {
    stopFade();
    stopWatchdog();
}

void SwitcherPanelPresenter::present(const ScreenRect& frame) {
    const int64_t g = ++generation_;
    surface_.syncAppearance();
    surface_.setFrame(frame);
    surface_.makeFloating();
    surface_.joinAllDesktops();
    // The flag is cleared here and set only on a later main-queue turn, after the window is
    // ordered in. A dismiss or teardown before that turn bumps the generation, so the set is
    // skipped.
    model_->setIsPresented(false);
    stopFade();
    // The fade reads the surface's current alpha as its start, so this makes the fade-in run from
    // 0 to 1.
    surface_.setAlpha(0);
    surface_.orderFront();
    Log::hud.debug("panel.present gen=%ld %{public}s", g, stateSnapshot());
    fade(1, fadeInSeconds, CubicTimingCurve::linear(), {});
    std::weak_ptr<SwitcherPanelPresenter> weak = weak_from_this();
    runtime_.main().async([weak, g] {
        auto self = weak.lock();
        if (self && self->generation_ == g)
            self->model_->setIsPresented(true);
    });
    // startWatchdog does nothing when a timer is already running, so repeated presents keep a
    // single watchdog.
    startWatchdog();
}

void SwitcherPanelPresenter::dismiss(std::function<void()> then) {
    const int64_t g = ++generation_;
    stopWatchdog();
    // The completion checks the generation and this flag, so after a present or teardown during
    // the fade it leaves the surface alone and `then` does not run.
    model_->setIsPresented(false);
    std::weak_ptr<SwitcherPanelPresenter> weak = weak_from_this();
    fade(0, fadeOutSeconds, CubicTimingCurve::easeIn(), [weak, g, then = std::move(then)] {
        auto self = weak.lock();
        if (!self || self->generation_ != g || self->model_->isPresented())
            return;
        self->surface_.orderOut();
        self->surface_.dropContent();
        if (then)
            then();
    });
}

void SwitcherPanelPresenter::teardown() {
    // Bumping the generation voids any pending present step or fade-out completion.
    ++generation_;
    stopWatchdog();
    stopFade();
    model_->setIsPresented(false);
    surface_.setAlpha(0);
    surface_.orderOut();
    surface_.dropContent();
}

void SwitcherPanelPresenter::fade(double to, double seconds, CubicTimingCurve curve,
                                  std::function<void()> done) {
    stopFade();
    // The tween starts from the current alpha, so an interrupted fade goes on from where it
    // stopped instead of jumping.
    const Tween tween{surface_.alpha(), to, runtime_.clock().now(), platform::seconds(seconds), curve};
    std::weak_ptr<SwitcherPanelPresenter> weak = weak_from_this();
    // A fade nobody can see keeps its length (what ends with it waits as long) but not its frames.
    if (surface_.showsAlpha())
        fadeFrames_ = runtime_.scheduleTimer(
            platform::seconds(frameSeconds), true, platform::Duration::zero(), [weak, tween] {
                if (auto self = weak.lock())
                    self->surface_.setAlpha(tween.valueAt(self->runtime_.clock().now()));
            });
    // The end item runs whether or not frames are drawn and sets the exact target, which the frame
    // timer may never reach.
    fadeEnd_ = platform::makeWorkItem([weak, to, done = std::move(done)] {
        auto self = weak.lock();
        if (!self)
            return;
        // Stopping the fade first invalidates the frame timer, so no later frame can overwrite the
        // final alpha.
        self->stopFade();
        self->surface_.setAlpha(to);
        if (done)
            done();
    });
    runtime_.main().asyncAfter(platform::seconds(seconds), fadeEnd_);
}

void SwitcherPanelPresenter::stopFade() {
    if (fadeFrames_)
        fadeFrames_->invalidate();
    fadeFrames_.reset();
    if (fadeEnd_)
        fadeEnd_->cancel();
    fadeEnd_.reset();
}

void SwitcherPanelPresenter::startWatchdog() {
    if (watchdog_)
        return;
    std::weak_ptr<SwitcherPanelPresenter> weak = weak_from_this();
    watchdog_ = runtime_.scheduleTimer(platform::seconds(watchdogSeconds), true,
                                       platform::seconds(watchdogToleranceSeconds), [weak] {
                                           if (auto self = weak.lock())
                                               self->ensureStillVisible();
                                       });
}

void SwitcherPanelPresenter::stopWatchdog() {
    if (watchdog_)
        watchdog_->invalidate();
    watchdog_.reset();
}

void SwitcherPanelPresenter::ensureStillVisible() {
    if (!surface_.isFloating())
        surface_.makeFloating();
    surface_.joinAllDesktops();
    // A fade still in progress is cut short to full opacity; the watchdog runs only between
    // present and dismiss or teardown.
    if (surface_.alpha() < 1) {
        stopFade();
        surface_.setAlpha(1);
    }
    if (!model_->isPresented())
        model_->setIsPresented(true);
    const bool visible = surface_.isVisible();
    const bool captured = isCapturedOffActiveDesktop();
    if (visible && !captured)
        return;
    Log::hud.debug("watchdog recover notOrderedIn=%{bool}d captured=%{bool}d %{public}s", !visible, captured,
                   stateSnapshot());
    // Ordering out and then front again puts the window back on the active desktop, after floating
    // and desktop membership are asserted once more.
    surface_.orderOut();
    surface_.makeFloating();
    surface_.joinAllDesktops();
    surface_.setAlpha(1);
    surface_.orderFront();
    model_->setIsPresented(true);
}

bool SwitcherPanelPresenter::isCapturedOffActiveDesktop() const {
    if (!surface_.isVisible())
        return false;
    auto desktops = surface_.desktopsOfWindow();
    // A window on several desktops, or whose desktops are unknown, does not count as captured;
    // only a single desktop that differs from the active one does.
    if (!desktops || desktops->size() != 1)
        return false;
    auto active = surface_.activeDesktop();
    return active && desktops->front() != *active;
}

std::string SwitcherPanelPresenter::stateSnapshot() const {
    std::string spaces = "[";
    if (auto desktops = surface_.desktopsOfWindow()) {
        for (size_t i = 0; i < desktops->size(); ++i) {
            if (i)
                spaces += ", ";
            spaces += std::to_string((*desktops)[i]);
        }
    }
    spaces += "]";
    auto active = surface_.activeDesktop();
    // The level shown comes only from the floating flag, as 101 or 0; it is not read from the
    // surface.
    return "win=" + std::to_string(surface_.windowNumber()) +
           " isVisible=" + (surface_.isVisible() ? "true" : "false") + " alpha=" + decimal(surface_.alpha()) +
           " level=" + (surface_.isFloating() ? "101" : "0") + " " +
           "isPresented=" + (model_->isPresented() ? "true" : "false") +
           " occ=" + (surface_.isOnScreen() ? "vis" : "occl") + " winSpaces=" + spaces +
           " active=" + (active ? std::to_string(*active) : "none");
}

} // namespace ovrik
