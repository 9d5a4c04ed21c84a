#pragma once

#include "core/switcher/SwitcherPanelSurface.h"
#include "core/switcher/SwitcherViewModel.h"
#include "core/switcher/TimingCurve.h"
#include "platform/Runtime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ovrik {

// The presentation logic of one switcher panel: fading in and out, the generation that silences
// delayed work made stale by a newer presentation, dismissal or teardown, and the watchdog that
// keeps the shown panel in front, opaque and on the active desktop. Owned by its surface, which
// must outlive it; every delayed step holds it weakly.
class SwitcherPanelPresenter : public std::enable_shared_from_this<SwitcherPanelPresenter> {
public:
    static constexpr double fadeInSeconds = 0.16;
    static constexpr double fadeOutSeconds = 0.12;
    static constexpr double watchdogSeconds = 0.25;
    static constexpr double watchdogToleranceSeconds = 0.05;
    static constexpr double frameSeconds = 1.0 / 60;

    static std::shared_ptr<SwitcherPanelPresenter> create(platform::Runtime& runtime,
                                                          std::shared_ptr<SwitcherViewModel> model,
                                                          SwitcherPanelSurface& surface);
    ~SwitcherPanelPresenter();
    SwitcherPanelPresenter(const SwitcherPanelPresenter&) = delete;
    SwitcherPanelPresenter& operator=(const SwitcherPanelPresenter&) = delete;

    // Shows the panel at `frame` and fades it in; the model is marked presented one main-queue
    // turn later unless something newer happened meanwhile.
    void present(const ScreenRect& frame);
    // Fades out, then hides; `then` runs only when nothing newer happened during the fade.
    void dismiss(std::function<void()> then = {});
    // Hides at once.
    void teardown();

    int64_t generation() const { return generation_; }
    bool watchdogRunning() const { return watchdog_ != nullptr; }
    // One line describing the window's state, for the log.
    std::string stateSnapshot() const;

private:
    SwitcherPanelPresenter(platform::Runtime& runtime, std::shared_ptr<SwitcherViewModel> model,
                           SwitcherPanelSurface& surface);

    void fade(double to, double seconds, CubicTimingCurve curve, std::function<void()> done);
    void stopFade();
    void startWatchdog();
    void stopWatchdog();
    void ensureStillVisible();
    bool isCapturedOffActiveDesktop() const;

    platform::Runtime& runtime_;
    std::shared_ptr<SwitcherViewModel> model_;
    SwitcherPanelSurface& surface_;
    int64_t generation_ = 0;
    platform::TimerPtr watchdog_;
    platform::TimerPtr fadeFrames_;
    platform::WorkItemPtr fadeEnd_;
};

} // namespace ovrik
