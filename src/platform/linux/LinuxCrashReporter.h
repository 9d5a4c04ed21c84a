#pragma once

#include "platform/CrashReporter.h"
#include "platform/HttpClient.h"

#include <memory>
#include <string>

namespace ovrik::linux_ {

// Crash reporting of our own: the signal handler of CrashHandler writes a report into `folder`;
// the next start that has consent sends each waiting report as JSON by HTTP POST to the
// endpoint and removes it once the server took it. An empty endpoint keeps everything inert.
class LinuxCrashReporter : public platform::CrashReporter,
                           public std::enable_shared_from_this<LinuxCrashReporter> {
public:
    LinuxCrashReporter(std::string folder, std::shared_ptr<platform::HttpClient> http);

    // $XDG_STATE_HOME/ovrik/crashes, the state home defaulting to ~/.local/state.
    static std::string defaultFolder();

    void start(const platform::CrashReporterOptions& options) override;
    void addBreadcrumb(platform::BreadcrumbLevel level, const std::string& category,
                       const std::string& message) override;
    void close() override;

    bool isStarted() const { return started_; }

private:
    void sendPending();

    std::string folder_;
    std::shared_ptr<platform::HttpClient> http_;
    std::string endpoint_;
    bool started_ = false;
};

} // namespace ovrik::linux_
