/*
 * Formats printf-style log messages with privacy redaction and passes them to one process-wide
 * sink. formatLogMessage walks the format and takes one argument per conversion. For numeric
 * conversions, formatScalar rebuilds a printf spec whose length matches the type the argument
 * stores; asText renders the remaining cases plainly. Logger::write reads the sink and the reveal
 * flag afresh on every call, so setSink and setRevealPrivate apply from the next line on. With no
 * sink installed, nothing is formatted. The sink is guarded by a mutex and the flag is atomic.
 */
#include "core/support/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace ovrik {

const Logger Log::hud{"hud"};
const Logger Log::tap{"tap"};
const Logger Log::space{"space"};
const Logger Log::activate{"activate"};
const Logger Log::registry{"registry"};
const Logger Log::windows{"windows"};
const Logger Log::config{"config"};
const Logger Log::app{"app"};

namespace {

std::mutex sinkMutex;
std::shared_ptr<platform::LogSink> currentSink;
std::atomic<bool> revealPrivateFlag{false};

// The conversion character picks the target type and the argument is converted from whichever
// alternative it holds. A string argument comes back unformatted. For example, "%5d" with unsigned
// 7 becomes "%5lld" and yields "    7".
std::string formatScalar(const std::string& spec, char conv, const LogArg& arg) {
    // Rebuild a printf spec with a length that matches the stored type.
    char buf[128];
    const auto& v = arg.value;
    // Length modifiers in the caller's format were skipped, so this supplies the one that fits the
    // cast: "ll" for integers, and none for %c or doubles.
    auto fmt = [&](const char* length) { return "%" + spec + length + std::string(1, conv); };
    switch (conv) {
    case 'd':
    case 'i':
    case 'c': {
        long long n = 0;
        if (auto p = std::get_if<long long>(&v))
            n = *p;
        else if (auto q = std::get_if<unsigned long long>(&v))
            n = static_cast<long long>(*q);
        else if (auto d = std::get_if<double>(&v))
            n = static_cast<long long>(*d);
        else if (auto b = std::get_if<bool>(&v))
            n = *b;
        else
            return std::get<std::string>(v);
        // printf reads %c as an int, hence no length and the narrowing cast.
        if (conv == 'c')
            std::snprintf(buf, sizeof buf, fmt("").c_str(), static_cast<int>(n));
        else
            std::snprintf(buf, sizeof buf, fmt("ll").c_str(), n);
        return buf;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        unsigned long long n = 0;
        if (auto p = std::get_if<unsigned long long>(&v))
            n = *p;
        else if (auto q = std::get_if<long long>(&v))
            n = static_cast<unsigned long long>(*q);
        else if (auto d = std::get_if<double>(&v))
            n = static_cast<unsigned long long>(*d);
        else if (auto b = std::get_if<bool>(&v))
            n = *b;
        else
            return std::get<std::string>(v);
        std::snprintf(buf, sizeof buf, fmt("ll").c_str(), n);
        return buf;
    }
    // Only e, E, f, F, g, G, a and A reach here, since the caller routes just the listed
    // conversions to this function.
    default: { // floating point
        double d = 0;
        if (auto p = std::get_if<double>(&v))
            d = *p;
        else if (auto q = std::get_if<long long>(&v))
            d = static_cast<double>(*q);
        else if (auto r = std::get_if<unsigned long long>(&v))
            d = static_cast<double>(*r);
        else if (auto b = std::get_if<bool>(&v))
            d = *b;
        else
            return std::get<std::string>(v);
        std::snprintf(buf, sizeof buf, fmt("").c_str(), d);
        return buf;
    }
    }
}

// Doubles use %g, so 0.5 gives "0.5" and 1e20 gives "1e+20".
std::string asText(const LogArg& arg) {
    const auto& v = arg.value;
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    if (auto b = std::get_if<bool>(&v))
        return *b ? "true" : "false";
    if (auto n = std::get_if<long long>(&v))
        return std::to_string(*n);
    if (auto u = std::get_if<unsigned long long>(&v))
        return std::to_string(*u);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", std::get<double>(v));
    return buf;
}

} // namespace

// Arguments beyond the conversions are ignored, and a conversion with no argument left writes
// nothing. An unclosed "{" or a format ending inside a conversion stops output at that point.
std::string formatLogMessage(std::string_view f, const std::vector<LogArg>& args, bool revealPrivate) {
    std::string out;
    out.reserve(f.size() + 16);
    size_t next = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        size_t j = i + 1;
        if (j < f.size() && f[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        enum { Default, Public, Private } privacy = Default;
        bool asBool = false;
        // "private" wins if both words appear. "bool" combines with either, as in
        // "%{public,bool}d".
        if (j < f.size() && f[j] == '{') {
            size_t close = f.find('}', j);
            if (close == std::string_view::npos)
                break;
            std::string_view ann = f.substr(j + 1, close - j - 1);
            if (ann.find("private") != std::string_view::npos)
                privacy = Private;
            else if (ann.find("public") != std::string_view::npos)
                privacy = Public;
            asBool = ann.find("bool") != std::string_view::npos;
            j = close + 1;
        }
        std::string spec;
        while (j < f.size() && std::string_view("-+ 0#.0123456789").find(f[j]) != std::string_view::npos)
            spec += f[j++];
        // The stored type decides the length, so any written length is dropped here.
        while (j < f.size() && std::string_view("hlqzjtL").find(f[j]) != std::string_view::npos)
            ++j;
        if (j >= f.size())
            break;
        char conv = f[j];
        // The conversion character is consumed before checking for an argument, so a missing one
        // does not echo the character.
        i = j;
        if (next >= args.size())
            continue;
        const LogArg& arg = args[next++];
        bool isString = conv == 's' || conv == '@';
        // Numbers are shown unless marked private, while %s and %@ are hidden unless marked
        // public. So "%s" with "x" gives "<private>" and "%{public}s" gives "x".
        bool redact = privacy == Private || (privacy == Default && isString);
        if (redact && !revealPrivate) {
            out += "<private>";
            continue;
        }
        // A double or string argument prints "false" here.
        if (asBool) {
            bool b = false;
            if (auto p = std::get_if<bool>(&arg.value))
                b = *p;
            else if (auto n = std::get_if<long long>(&arg.value))
                b = *n != 0;
            else if (auto u = std::get_if<unsigned long long>(&arg.value))
                b = *u != 0;
            out += b ? "true" : "false";
        } else if (isString) {
            std::string text = asText(arg);
            // A width or precision is applied through a 1024-byte buffer, so a padded result
            // longer than 1023 bytes is cut short.
            if (!spec.empty()) {
                char buf[1024];
                std::snprintf(buf, sizeof buf, ("%" + spec + "s").c_str(), text.c_str());
                text = buf;
            }
            out += text;
        } else if (std::string_view("diucxXoeEfFgGaA").find(conv) != std::string_view::npos) {
            out += formatScalar(spec, conv, arg);
        } else {
            out += asText(arg);
        }
    }
    return out;
}

void Logger::write(platform::LogLevel level, std::string_view format, const std::vector<LogArg>& args) const {
    // The sink is copied under the lock and used outside it, so a concurrent setSink cannot remove
    // it mid-write.
    auto s = Log::sink();
    if (!s)
        return;
    platform::LogRecord r{Log::subsystem, category_, level,
                          formatLogMessage(format, args, Log::revealPrivate())};
    s->write(r);
}

void Log::setSink(std::shared_ptr<platform::LogSink> sink) {
    std::lock_guard lock(sinkMutex);
    currentSink = std::move(sink);
}

std::shared_ptr<platform::LogSink> Log::sink() {
    std::lock_guard lock(sinkMutex);
    return currentSink;
}

void Log::setRevealPrivate(bool reveal) {
    revealPrivateFlag.store(reveal);
}
bool Log::revealPrivate() {
    return revealPrivateFlag.load();
}

} // namespace ovrik
