#pragma once

#include "platform/LogSink.h"

#include <mutex>

namespace ovrik::linux_ {

// Writes one line a record to standard error: time, subsystem:category, level, message.
// Debug records are dropped unless `verbose`.
class StderrLogSink : public platform::LogSink {
public:
    explicit StderrLogSink(bool verbose = false) : verbose_(verbose) {}
    void write(const platform::LogRecord& record) override;
    static std::string formatLine(const platform::LogRecord& record, const std::string& timestamp);

private:
    bool verbose_;
    std::mutex mutex_;
};

} // namespace ovrik::linux_
