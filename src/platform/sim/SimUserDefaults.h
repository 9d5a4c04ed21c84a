#pragma once

#include "platform/UserDefaults.h"

#include <cstddef>
#include <map>
#include <mutex>

namespace ovrik::sim {

// User defaults held in memory. Counts the writes that reach it, so a test can tell an
// operation that changed nothing from one that stored the same value again.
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
    mutable std::mutex mutex_;
    std::map<std::string, nlohmann::json> values_;
    std::size_t writes_ = 0;
};

} // namespace ovrik::sim
