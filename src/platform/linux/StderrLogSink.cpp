/*
 * Turns log records into one line each on standard error. write() drops debug records unless the
 * sink is verbose, stamps the local time to the millisecond and leaves the layout to formatLine(),
 * which a caller can also use with a timestamp of its own. The mutex is held only around the
 * fwrite, so whole lines from several threads do not mix.
 */
#include "platform/linux/StderrLogSink.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace ovrik::linux_ {

namespace {
const char* levelName(platform::LogLevel l) {
    switch (l) {
    case platform::LogLevel::Debug:
        return "debug";
    case platform::LogLevel::Info:
        return "info";
    case platform::LogLevel::Notice:
        return "notice";
    case platform::LogLevel::Error:
        return "error";
    case platform::LogLevel::Fault:
        return "fault";
    }
    // An enum can hold a value outside the named levels; such a level is shown as notice.
    return "notice";
}
} // namespace

std::string StderrLogSink::formatLine(const platform::LogRecord& r, const std::string& timestamp) {
    std::string line = timestamp + " [" + r.subsystem + ":" + r.category + "] " + levelName(r.level) + ": ";
    // One record is one line: a message with line breaks (an error text from outside) stays on it.
    for (char c : r.message)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    return line;
}

void StderrLogSink::write(const platform::LogRecord& r) {
    if (r.level == platform::LogLevel::Debug && !verbose_)
        return;
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Milliseconds past the second, from the same instant as t: 12.345 s past the epoch gives 345.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    // localtime_r fills this call's own tm, so a write on another thread cannot overwrite it.
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(ms));
    std::string line = formatLine(r, buf);
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace ovrik::linux_
