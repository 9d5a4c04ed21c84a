#pragma once

#include "platform/LogSink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace ovrik {

// One argument of a log message. Strings are private unless the format marks them {public};
// numbers are public unless marked {private}.
struct LogArg {
    std::variant<std::string, long long, unsigned long long, double, bool> value;

    LogArg(const char* s) : value(std::string(s ? s : "(null)")) {}
    LogArg(std::string s) : value(std::move(s)) {}
    LogArg(std::string_view s) : value(std::string(s)) {}
    LogArg(bool b) : value(b) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) LogArg(T v) {
        if constexpr (std::is_signed_v<T>)
            value = static_cast<long long>(v);
        else
            value = static_cast<unsigned long long>(v);
    }
    template <class T>
    requires std::is_floating_point_v<T> LogArg(T v) : value(static_cast<double>(v)) {}
};

// Formats a printf-style message with the privacy annotations of the system log
// ("%{public}s", "%{private}s", "%ld", "%.2f", "%@").
std::string formatLogMessage(std::string_view format, const std::vector<LogArg>& args, bool revealPrivate);

class Logger {
public:
    explicit Logger(std::string category) : category_(std::move(category)) {}
    const std::string& category() const { return category_; }

    template <class... A> void debug(std::string_view f, A&&... a) const {
        write(platform::LogLevel::Debug, f, {LogArg(std::forward<A>(a))...});
    }
    template <class... A> void info(std::string_view f, A&&... a) const {
        write(platform::LogLevel::Info, f, {LogArg(std::forward<A>(a))...});
    }
    template <class... A> void notice(std::string_view f, A&&... a) const {
        write(platform::LogLevel::Notice, f, {LogArg(std::forward<A>(a))...});
    }
    template <class... A> void error(std::string_view f, A&&... a) const {
        write(platform::LogLevel::Error, f, {LogArg(std::forward<A>(a))...});
    }
    template <class... A> void fault(std::string_view f, A&&... a) const {
        write(platform::LogLevel::Fault, f, {LogArg(std::forward<A>(a))...});
    }

    void write(platform::LogLevel level, std::string_view format, const std::vector<LogArg>& args) const;

private:
    std::string category_;
};

// The program's log categories, all under one subsystem.
struct Log {
    static constexpr const char* subsystem = "com.fennmoor.ovrik";

    static const Logger hud;
    static const Logger tap;
    static const Logger space;
    static const Logger activate;
    static const Logger registry;
    static const Logger windows;
    static const Logger config;
    static const Logger app;

    // Lines go nowhere until a sink is installed. Thread-safe.
    static void setSink(std::shared_ptr<platform::LogSink> sink);
    static std::shared_ptr<platform::LogSink> sink();
    // Private arguments are written as "<private>" unless this is on (a debugging aid).
    static void setRevealPrivate(bool reveal);
    static bool revealPrivate();
};

} // namespace ovrik
