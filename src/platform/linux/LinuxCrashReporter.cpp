/*
 * Sends the crash reports that CrashHandler writes into the folder to an HTTP endpoint as JSON.
 * start() stores the endpoint, marks the reporter started, optionally installs the handler, and
 * then posts every waiting report. A report that cannot be parsed is deleted unsent; the others
 * are deleted only when the server answers with a 2xx status while the reporter is still alive and
 * started. Breadcrumbs reach CrashHandler only between start() and close().
 */
#include "platform/linux/LinuxCrashReporter.h"
#include "platform/linux/XdgDirectories.h"

#include "platform/linux/CrashHandler.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ovrik::linux_ {

namespace {
// Gives the lowercase name of a breadcrumb level; a value outside the four cases falls back to
// "info".
const char* levelName(platform::BreadcrumbLevel level) {
    switch (level) {
    case platform::BreadcrumbLevel::debug:
        return "debug";
    case platform::BreadcrumbLevel::info:
        return "info";
    case platform::BreadcrumbLevel::warning:
        return "warning";
    case platform::BreadcrumbLevel::error:
        return "error";
    }
    return "info";
}

// Reads the whole file as text; a file that cannot be opened yields an empty string, which is
// passed to CrashHandler::parse like any other text.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

LinuxCrashReporter::LinuxCrashReporter(std::string folder, std::shared_ptr<platform::HttpClient> http)
    : folder_(std::move(folder)), http_(std::move(http)) {}

// Returns an empty path when no state home is known, and start() then does nothing.
std::string LinuxCrashReporter::defaultFolder() {
    const std::string state = XdgDirectories::current().stateHome;
    if (state.empty())
        return {};
    return state + "/ovrik/crashes";
}

void LinuxCrashReporter::start(const platform::CrashReporterOptions& options) {
    // If either is empty, started_ stays false, so breadcrumbs are dropped and no report is sent.
    if (options.endpoint.empty() || folder_.empty())
        return;
    endpoint_ = options.endpoint;
    started_ = true;
    if (options.crashHandler)
        CrashHandler::install(folder_, options.release, options.environment);
    // Reports from earlier runs are sent only after endpoint_ is set, because each request is
    // addressed to it.
    sendPending();
}

void LinuxCrashReporter::addBreadcrumb(platform::BreadcrumbLevel level, const std::string& category,
                                       const std::string& message) {
    if (!started_)
        return;
    // The breadcrumb is joined with spaces, e.g. "warning net timeout".
    CrashHandler::addBreadcrumb(std::string(levelName(level)) + " " + category + " " + message);
}

void LinuxCrashReporter::close() {
    // Cleared first, so a response that arrives after this leaves its file for a later start.
    started_ = false;
    CrashHandler::uninstall();
}

void LinuxCrashReporter::sendPending() {
    if (!http_)
        return;
    for (const auto& path : CrashHandler::pendingReports(folder_)) {
        const auto report = CrashHandler::parse(readFile(path));
        if (!report) {
            // Cut short by the crash itself, or not ours: nothing worth sending.
            std::remove(path.c_str());
            continue;
        }
        const nlohmann::json body{{"release", report->release},
                                  {"environment", report->environment},
                                  {"signal", report->signal},
                                  {"breadcrumbs", report->breadcrumbs},
                                  {"frames", report->frames}};
        platform::HttpRequest request;
        request.url = endpoint_;
        request.headers = {{"Content-Type", "application/json"}};
        request.timeout = std::chrono::seconds(30);
        request.body = body.dump();
        // Held weakly, so a response that arrives after the reporter is destroyed touches nothing.
        std::weak_ptr<LinuxCrashReporter> weak = weak_from_this();
        http_->post(request, [weak, path](platform::HttpResponse response) {
            auto self = weak.lock();
            if (!self || !self->started_)
                return;
            // Kept for the next start when the server did not take it.
            if (!response.error && response.status >= 200 && response.status < 300)
                std::remove(path.c_str());
        });
    }
}

} // namespace ovrik::linux_
