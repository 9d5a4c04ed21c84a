#pragma once

namespace ovrik {

// The onboarding window as the controller drives it; the interface layer implements it.
class OnboardingWindow {
public:
    virtual ~OnboardingWindow() = default;
    // Brings the program forward and the window to the front with the keyboard focus, on the
    // desktop the user is on.
    virtual void present() = 0;
    // Hides the window; it is kept for the next present().
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
};

} // namespace ovrik
