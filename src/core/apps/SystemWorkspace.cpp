#include "core/apps/SystemWorkspace.h"

namespace ovrik {

SystemWorkspace::SystemWorkspace(std::shared_ptr<platform::Workspace> workspace,
                                 std::shared_ptr<platform::InstalledApplications> installed)
    : workspace_(std::move(workspace)), installed_(std::move(installed)) {}

std::vector<Application> SystemWorkspace::getRunningApplications(const std::string& bundleIdentifier) {
    std::vector<Application> out;
    for (auto& running : workspace_->runningApplications(bundleIdentifier))
        out.emplace_back(running, workspace_);
    return out;
}

void SystemWorkspace::launchApplication(const std::string& bundleIdentifier) {
    if (!installed_)
        return;
    auto app = installed_->application(bundleIdentifier);
    if (!app || app->exec.empty() || app->exec.front().empty())
        return;
    workspace_->launch(app->exec);
}

void SystemWorkspace::terminateApplications(const std::string& bundleIdentifier) {
    for (auto& running : workspace_->runningApplications(bundleIdentifier))
        workspace_->terminate(running.pid);
}

} // namespace ovrik
