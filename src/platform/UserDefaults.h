#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace ovrik::platform {

// Small persistent values outside the configuration file (counters, remembered versions,
// window frames). Values are JSON; a missing key reads as nullopt.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    virtual std::optional<nlohmann::json> value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, const nlohmann::json& value) = 0;
    virtual void remove(const std::string& key) = 0;

    std::optional<std::string> string(const std::string& key) const {
        auto v = value(key);
        if (v && v->is_string())
            return v->get<std::string>();
        return std::nullopt;
    }
    std::optional<long long> integer(const std::string& key) const {
        auto v = value(key);
        if (v && v->is_number_integer())
            return v->get<long long>();
        return std::nullopt;
    }
    std::optional<double> number(const std::string& key) const {
        auto v = value(key);
        if (v && v->is_number())
            return v->get<double>();
        return std::nullopt;
    }
    std::optional<bool> boolean(const std::string& key) const {
        auto v = value(key);
        if (v && v->is_boolean())
            return v->get<bool>();
        return std::nullopt;
    }
};

} // namespace ovrik::platform
