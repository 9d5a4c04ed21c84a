/*
 * Creates the onboarding window lazily through its factory, bound to the owned view model, and
 * keeps it for later shows.
 */
#include "core/shell/OnboardingController.h"

namespace ovrik {

OnboardingController::OnboardingController(WindowFactory makeWindow) : makeWindow_(std::move(makeWindow)) {}

void OnboardingController::show() {
    // Without a factory no window is made, and show() does nothing.
    if (!window_ && makeWindow_)
        window_ = makeWindow_(viewModel_);
    if (window_)
        window_->present();
}

void OnboardingController::close() {
    if (window_)
        window_->close();
}

bool OnboardingController::isVisible() const {
    return window_ && window_->isVisible();
}

} // namespace ovrik
