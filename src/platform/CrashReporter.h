#pragma once

#include <string>

namespace ovrik::platform {

struct CrashReporterOptions {
    // Where reports go; empty keeps the reporter inert.
    std::string endpoint;
    // "ovrik@1.4.2+57".
    std::string release;
    std::string environment;
    // Catch fatal signals and write a report for the next start.
    bool crashHandler = true;
    // User names, host names and home-folder paths; never sent when false.
    bool sendDefaultPii = false;
    // Share of operations traced for performance; 0 traces none.
    double tracesSampleRate = 0;
};

enum class BreadcrumbLevel { debug, info, warning, error };

// Reports crashes of this process: a handler that records a fatal signal, and the sending of
// recorded reports. Main thread, except the handler itself.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    // Installs the handler and sends the reports of earlier crashes. Starting again replaces
    // the options.
    virtual void start(const CrashReporterOptions& options) = 0;
    // Remembered (the last few only) and written into a report if the process crashes.
    virtual void addBreadcrumb(BreadcrumbLevel level, const std::string& category,
                               const std::string& message) = 0;
    // Removes the handler; later crashes are not recorded and nothing more is sent.
    virtual void close() = 0;
};

} // namespace ovrik::platform
