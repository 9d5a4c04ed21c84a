#pragma once

#include "platform/UserDefaults.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ovrik::sim {

// User defaults held in memory. Counts the writes that reach it, so a test can tell an
// operation that changed nothing from one that stored the same value again. Another program
// sharing the store is played by the *Elsewhere calls, which tell the observers at once, as if
// on the main queue.
class SimUserDefaults : public platform::UserDefaults {
public:
    std::optional<nlohmann::json> value(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end())
            return std::nullopt;
        return it->second;
    }
    void setValue(const std::string& key, const nlohmann::json& value) override {
        std::lock_guard lock(mutex_);
        values_[key] = value;
        ++writes_;
    }
    void remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        values_.erase(key);
        ++writes_;
    }
    std::unique_ptr<Observation> observe(std::function<void()> onChange) override {
        auto observation = std::make_unique<SimObservation>(std::move(onChange));
        observers_->push_back(observation.get());
        observation->list = observers_;
        return observation;
    }

    void setValueElsewhere(const std::string& key, const nlohmann::json& value) {
        {
            std::lock_guard lock(mutex_);
            values_[key] = value;
        }
        tellObservers();
    }
    void removeElsewhere(const std::string& key) {
        {
            std::lock_guard lock(mutex_);
            values_.erase(key);
        }
        tellObservers();
    }

    bool contains(const std::string& key) const {
        std::lock_guard lock(mutex_);
        return values_.contains(key);
    }
    // setValue and remove calls so far.
    std::size_t writeCount() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    struct SimObservation;
    using Observers = std::vector<SimObservation*>;
    struct SimObservation : Observation {
        explicit SimObservation(std::function<void()> f) : onChange(std::move(f)) {}
        ~SimObservation() override {
            if (auto observers = list.lock())
                std::erase(*observers, this);
        }
        std::function<void()> onChange;
        std::weak_ptr<Observers> list;
    };
    void tellObservers() {
        // An observer may end its own or another's observation as it is told.
        const Observers now = *observers_;
        for (auto* observer : now)
            if (std::find(observers_->begin(), observers_->end(), observer) != observers_->end())
                observer->onChange();
    }

    mutable std::mutex mutex_;
    std::map<std::string, nlohmann::json> values_;
    std::size_t writes_ = 0;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

} // namespace ovrik::sim
