/*
 * An in-memory log sink for tests. Each write appends a copy of the record under one mutex, and
 * every reader returns a copy, so a test can inspect the records while other threads still log.
 */
#pragma once

#include "platform/LogSink.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace ovrik::sim {

// Keeps every record so tests can assert the exact lines written.
class CapturingLogSink : public platform::LogSink {
public:
    void write(const platform::LogRecord& r) override {
        std::lock_guard lock(mutex_);
        records_.push_back(r);
    }
    std::vector<platform::LogRecord> records() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, so callers never walk the vector outside the lock.
        return records_;
    }
    // Messages of one category (all categories when empty).
    std::vector<std::string> messages(const std::string& category = {}) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (auto& r : records_)
            if (category.empty() || r.category == category)
                out.push_back(r.message);
        return out;
    }
    bool contains(const std::string& category, const std::string& message) const {
        // Goes through messages, which takes the lock itself. The match is against the whole
        // message, exactly.
        auto m = messages(category);
        return std::find(m.begin(), m.end(), message) != m.end();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<platform::LogRecord> records_;
};

} // namespace ovrik::sim
