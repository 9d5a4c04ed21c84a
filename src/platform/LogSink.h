#pragma once

#include <string>

namespace ovrik::platform {

enum class LogLevel { Debug, Info, Notice, Error, Fault };

struct LogRecord {
    std::string subsystem;
    std::string category;
    LogLevel level = LogLevel::Notice;
    // Already formatted; private arguments are redacted before a record reaches a sink.
    std::string message;
};

// Where log lines end up. Implementations must accept records from any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

} // namespace ovrik::platform
