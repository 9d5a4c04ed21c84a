#pragma once

#include "platform/Runtime.h"
#include "platform/SystemAppearance.h"

#include <functional>
#include <map>
#include <memory>

namespace ovrik::sim {

// The desktop's look as a test sets it. Every setter that changes a value tells the observers
// on the main queue, as the desktop would.
class SimSystemAppearance : public platform::SystemAppearance {
public:
    struct State {
        bool dark = false;
        platform::Rgba accent{0.0, 122.0 / 255.0, 1.0, 1.0};
        platform::Rgba primaryText{0, 0, 0, 0.85};
        platform::Rgba secondaryText{0, 0, 0, 0.5};
        bool reduceMotion = false;
        bool reduceTransparency = false;
        bool increaseContrast = false;
        bool differentiateWithoutColor = false;
        platform::SystemVersion version{14, 0, 0};
        bool operator==(const State&) const = default;
    };

    explicit SimSystemAppearance(platform::Runtime& runtime) : runtime_(runtime) {}

    bool isDark() const override { return state_.dark; }
    platform::Rgba accentColor() const override { return state_.accent; }
    platform::Rgba primaryTextColor() const override { return state_.primaryText; }
    platform::Rgba secondaryTextColor() const override { return state_.secondaryText; }
    bool reduceMotion() const override { return state_.reduceMotion; }
    bool reduceTransparency() const override { return state_.reduceTransparency; }
    bool increaseContrast() const override { return state_.increaseContrast; }
    bool differentiateWithoutColor() const override { return state_.differentiateWithoutColor; }
    platform::SystemVersion systemVersion() const override { return state_.version; }
    std::unique_ptr<Observation> observe(std::function<void()> onChange) override;

    const State& state() const { return state_; }
    // Replaces the whole state; observers hear of it only when something changed.
    void setState(const State& state);
    // Switches between light and dark, with the text colours a desktop uses in each.
    void setDark(bool dark);
    void setAccent(platform::Rgba accent);
    size_t observerCount() const { return observers_->size(); }

private:
    using Observers = std::map<std::uint64_t, std::function<void()>>;
    class SimObservation;

    platform::Runtime& runtime_;
    State state_;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    std::uint64_t nextId_ = 0;
};

} // namespace ovrik::sim
