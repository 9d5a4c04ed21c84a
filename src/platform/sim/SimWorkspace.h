#pragma once

#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"

#include <memory>

namespace ovrik::sim {

// The running applications of the simulated desktop: its processes, the frontmost one active.
// Activation makes a running process frontmost; termination and launches are only recorded
// ("terminate pid=12", "launch /usr/bin/x --new"). Adding and exiting processes of the model are
// the launches and terminations observers hear of. Failure points: "activate", "launch".
class SimWorkspace : public platform::Workspace {
public:
    explicit SimWorkspace(std::shared_ptr<SimDesktop> desktop) : desktop_(std::move(desktop)) {}

    std::vector<platform::RunningApplication> runningApplications() override;
    std::vector<platform::RunningApplication> runningApplications(const std::string& bundleId) override;
    std::optional<platform::RunningApplication> runningApplication(int32_t pid) override;
    std::optional<platform::RunningApplication> frontmostApplication() override;
    bool activate(int32_t pid) override;
    void terminate(int32_t pid) override;
    std::expected<void, std::string> launch(const std::vector<std::string>& arguments,
                                            const platform::LaunchOptions& options = {}) override;
    std::shared_ptr<void> observeApplications(platform::ApplicationEventHandler handler) override;

    // Every argument list launched, in order, and how each was to start.
    std::vector<std::vector<std::string>> launches() const;
    std::vector<platform::LaunchOptions> launchOptions() const;

private:
    std::shared_ptr<SimDesktop> desktop_;
    std::vector<std::vector<std::string>> launches_;
    std::vector<platform::LaunchOptions> launchOptions_;
};

} // namespace ovrik::sim
