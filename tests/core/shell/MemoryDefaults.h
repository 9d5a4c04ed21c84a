/*
 * Keeps user defaults in a map for one test. value returns nullopt for an absent key, setValue
 * overwrites any earlier value, and removing an absent key does nothing.
 */
#pragma once

#include "platform/UserDefaults.h"

#include <map>

namespace ovrik::test {

// User defaults held in memory, for one test.
class MemoryDefaults : public platform::UserDefaults {
public:
    std::optional<nlohmann::json> value(const std::string& key) const override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void setValue(const std::string& key, const nlohmann::json& v) override { values[key] = v; }
    void remove(const std::string& key) override { values.erase(key); }

    // Public, so a test can seed stored values or inspect them directly.
    std::map<std::string, nlohmann::json> values;
};

} // namespace ovrik::test
