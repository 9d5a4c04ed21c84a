#pragma once

#include "core/shell/OnboardingViewModel.h"
#include "core/shell/OnboardingWindow.h"

#include <functional>
#include <memory>

namespace ovrik {

// Owns the onboarding model and its one window, made on the first show() and reused after.
class OnboardingController {
public:
    using WindowFactory = std::function<std::unique_ptr<OnboardingWindow>(OnboardingViewModel&)>;

    explicit OnboardingController(WindowFactory makeWindow);

    OnboardingViewModel& viewModel() { return viewModel_; }
    const OnboardingViewModel& viewModel() const { return viewModel_; }
    void show();
    void close();
    // The window exists and is on screen; the permission poll picks its rate from it.
    bool isVisible() const;
    bool hasWindow() const { return window_ != nullptr; }

private:
    OnboardingViewModel viewModel_;
    WindowFactory makeWindow_;
    std::unique_ptr<OnboardingWindow> window_;
};

} // namespace ovrik
