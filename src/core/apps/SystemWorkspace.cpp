#include "core/apps/SystemWorkspace.h"

#include "core/support/Log.h"

#include <cctype>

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
    if (!app) {
        // Expected of a chord bound to a window class: nothing to start it from.
        Log::windows.notice("cannot start %{private}s: no installed desktop entry has that name",
                            bundleIdentifier);
        return;
    }
    auto tell = [&](const std::string& why) {
        if (onLaunchFailure)
            onLaunchFailure("Ovrik couldn't start " + app->name,
                            why + ".\n\nIts desktop entry is " + app->location + ".");
    };
    if (!app->execProblem.empty()) {
        Log::windows.error("cannot start %{private}s: the Exec line of its desktop entry %{public}s is not "
                           "valid: it has %{public}s",
                           bundleIdentifier, app->location, app->execProblem);
        tell("Its Exec line is not valid: it has " + app->execProblem);
        return;
    }
    if (app->exec.empty() || app->exec.front().empty()) {
        Log::windows.error("cannot start %{private}s: its desktop entry %{public}s names no program",
                           bundleIdentifier, app->location);
        tell("Its desktop entry names no program to run");
        return;
    }
    // Where the entry asks, and in a terminal when it says it needs one (x-terminal-emulator,
    // or the one $TERMINAL names).
    if (app->terminal)
        Log::windows.info("starting %{private}s from %{public}s in a terminal", bundleIdentifier,
                          app->location);
    if (auto started = workspace_->launch(app->exec, {app->workingDirectory, app->terminal}); !started) {
        Log::windows.error("cannot start %{private}s from its desktop entry %{public}s: %{public}s",
                           bundleIdentifier, app->location, started.error());
        std::string why = started.error();
        if (!why.empty())
            why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        tell(why);
    }
}

void SystemWorkspace::terminateApplications(const std::string& bundleIdentifier) {
    for (auto& running : workspace_->runningApplications(bundleIdentifier))
        workspace_->terminate(running.pid);
}

} // namespace ovrik
