/*
 * Recording doubles for the crash reporter and the analytics client. Both append one line per call
 * to a shared TelemetryJournal, so a test can read the order in which the two clients were used
 * across both. The crash reporter also keeps the options it was last started with.
 */
#pragma once

#include "platform/Analytics.h"
#include "platform/CrashReporter.h"

#include <memory>
#include <string>
#include <vector>

namespace ovrik::test {

// Both telemetry clients writing every call, in order, to one shared journal.
struct TelemetryJournal {
    std::vector<std::string> calls;
    // Overwritten on each start, so it holds only the latest start's options.
    platform::CrashReporterOptions lastOptions;
};

class RecordingCrashReporter : public platform::CrashReporter {
public:
    explicit RecordingCrashReporter(std::shared_ptr<TelemetryJournal> journal)
        : journal_(std::move(journal)) {}
    void start(const platform::CrashReporterOptions& options) override {
        journal_->lastOptions = options;
        // The journal line carries only the release from the options. The rest of the options is
        // read through lastOptions.
        journal_->calls.push_back("crash.start " + options.release);
    }
    void addBreadcrumb(platform::BreadcrumbLevel level, const std::string& category,
                       const std::string& message) override {
        // Every level other than info is written as "other", so the journal does not tell those
        // levels apart.
        journal_->calls.push_back(std::string("crash.breadcrumb ") +
                                  (level == platform::BreadcrumbLevel::info ? "info " : "other ") + category +
                                  " " + message);
    }
    void close() override { journal_->calls.push_back("crash.close"); }

private:
    std::shared_ptr<TelemetryJournal> journal_;
};

class RecordingAnalytics : public platform::Analytics {
public:
    explicit RecordingAnalytics(std::shared_ptr<TelemetryJournal> journal) : journal_(std::move(journal)) {}
    void initialize(const std::string& appId) override {
        journal_->calls.push_back("analytics.init " + appId);
    }
    void signal(const std::string& name) override { journal_->calls.push_back("analytics.signal " + name); }

private:
    std::shared_ptr<TelemetryJournal> journal_;
};

} // namespace ovrik::test
