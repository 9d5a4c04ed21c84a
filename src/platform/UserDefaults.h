#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace ovrik::platform {

// Small persistent values outside the configuration file (counters, remembered versions,
// window frames). Values are JSON; a missing key reads as nullopt.
class UserDefaults {
public:
    // Ends the deliveries of `observe` when destroyed.
    class Observation {
    public:
        virtual ~Observation() = default;
    };

    virtual ~UserDefaults() = default;
    virtual std::optional<nlohmann::json> value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, const nlohmann::json& value) = 0;
    virtual void remove(const std::string& key) = 0;
    // Adds `delta` to the count at `key`, or at `member` of the object at `key` when one is
    // named. What is not a count there starts from 0 (a value that is not an object at `key`
    // gives way to one); the sum stops at the ends of a count. Where several programs share the
    // store, each one's additions are added to what the others stored, never written over it.
    virtual void add(const std::string& key, const std::optional<std::string>& member, long long delta) {
        nlohmann::json stored = value(key).value_or(nlohmann::json());
        addTo(stored, member, delta);
        setValue(key, stored);
    }

    // `onChange` runs on the main queue after what value() returns was changed by another program
    // sharing the store (a key it set or removed, a count it added to), by the time it runs.
    // Changes made through this object are not reported.
    virtual std::unique_ptr<Observation> observe(std::function<void()> onChange) = 0;

    // The addition `add` makes, on a value in hand.
    static void addTo(nlohmann::json& stored, const std::optional<std::string>& member, long long delta) {
        if (member && !stored.is_object())
            stored = nlohmann::json::object();
        nlohmann::json& slot = member ? stored[*member] : stored;
        slot = countOf(slot) + clamped(countOf(slot), delta);
    }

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

private:
    // A stored number as a count: numbers beyond what a count holds are held at its ends.
    static long long countOf(const nlohmann::json& v) {
        constexpr auto most = std::numeric_limits<long long>::max();
        constexpr auto least = std::numeric_limits<long long>::min();
        if (v.is_number_unsigned())
            return v.get<unsigned long long>() > static_cast<unsigned long long>(most)
                       ? most
                       : static_cast<long long>(v.get<unsigned long long>());
        if (v.is_number_integer())
            return v.get<long long>();
        if (!v.is_number_float() || std::isnan(v.get<double>()))
            return 0;
        const double d = v.get<double>();
        return d >= 0x1p63 ? most : d < -0x1p63 ? least : static_cast<long long>(d);
    }
    // The part of `delta` that `count` can take without passing an end.
    static long long clamped(long long count, long long delta) {
        constexpr auto most = std::numeric_limits<long long>::max();
        constexpr auto least = std::numeric_limits<long long>::min();
        if (delta > 0 && count > most - delta)
            return most - count;
        if (delta < 0 && count < least - delta)
            return least - count;
        return delta;
    }
};

} // namespace ovrik::platform
