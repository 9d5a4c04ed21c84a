/*
 * Keeps the desktop's look in one State. Observers register callbacks under increasing ids. Each
 * real change posts one task to the runtime's main queue, and that task calls the observers still
 * registered when it runs.
 */
#include "platform/sim/SimSystemAppearance.h"

namespace ovrik::sim {

class SimSystemAppearance::SimObservation : public Observation {
public:
    SimObservation(std::weak_ptr<Observers> observers, std::uint64_t id)
        : observers_(std::move(observers)), id_(id) {}
    ~SimObservation() override {
        if (auto o = observers_.lock())
            o->erase(id_);
    }

private:
    std::weak_ptr<Observers> observers_;
    std::uint64_t id_;
};

std::unique_ptr<platform::SystemAppearance::Observation>
SimSystemAppearance::observe(std::function<void()> onChange) {
    // Ids only grow, so the map's order is registration order and observers are called in that
    // order.
    auto id = nextId_++;
    (*observers_)[id] = std::move(onChange);
    return std::make_unique<SimObservation>(observers_, id);
}

void SimSystemAppearance::setState(const State& state) {
    if (state == state_)
        return;
    state_ = state;
    // Observers still registered when the notice runs hear of it; one that ended meanwhile does not.
    std::weak_ptr<Observers> weak = observers_;
    runtime_.main().async([weak] {
        auto observers = weak.lock();
        if (!observers)
            return;
        // Copying lets a callback end observations while the loop runs.
        auto ids = *observers;
        for (auto& [id, callback] : ids)
            if (observers->contains(id))
                callback();
    });
}

void SimSystemAppearance::setDark(bool dark) {
    // Both text colours are always rewritten, so setDark on an already dark state with other text
    // colours still notifies.
    State s = state_;
    s.dark = dark;
    s.primaryText = dark ? platform::Rgba{1, 1, 1, 0.85} : platform::Rgba{0, 0, 0, 0.85};
    s.secondaryText = dark ? platform::Rgba{1, 1, 1, 0.55} : platform::Rgba{0, 0, 0, 0.5};
    setState(s);
}

void SimSystemAppearance::setAccent(platform::Rgba accent) {
    State s = state_;
    s.accent = accent;
    setState(s);
}

} // namespace ovrik::sim
