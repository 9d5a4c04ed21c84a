#include "core/apps/SystemWorkspace.h"

#include "core/support/Log.h"
#include "core/text/Text.h"

#include <algorithm>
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

std::string SystemWorkspace::runningUnderOtherIds(const std::string& bundleIdentifier) const {
    // Window classes are matched the way the desktop's own lookups match them: in any case.
    const std::string wanted = text::lowercased(bundleIdentifier);
    std::vector<std::string> ids;
    for (const auto& running : workspace_->runningApplications()) {
        if (!running.bundleId || *running.bundleId == bundleIdentifier ||
            std::find(ids.begin(), ids.end(), *running.bundleId) != ids.end())
            continue;
        for (const auto& windowClass : running.windowClasses)
            if (text::lowercased(windowClass) == wanted) {
                ids.push_back(*running.bundleId);
                break;
            }
    }
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i)
        out += (i == 0 ? "" : i + 1 == ids.size() ? " or " : ", ") + ("\"" + ids[i] + "\"");
    return out;
}

void SystemWorkspace::launchApplication(const std::string& bundleIdentifier, const std::string& bindingName) {
    if (!installed_)
        return;
    // The log is the user's own: it names the binding and the bundle-id as they were written, so
    // that a wrong one can be found among several.
    const std::string binding = bindingName + " (bundle-id \"" + bundleIdentifier + "\")";
    auto app = installed_->application(bundleIdentifier);
    if (!app) {
        // Expected of a chord bound to a window class: nothing to start it from. Windows of that
        // class under another desktop entry's id are that entry's: the id the binding wants.
        if (auto others = runningUnderOtherIds(bundleIdentifier); !others.empty())
            Log::windows.notice("cannot start %{public}s: no installed desktop entry has that name; windows "
                                "of class \"%{public}s\" are open under the bundle-id %{public}s",
                                binding, bundleIdentifier, others);
        else
            Log::windows.notice("cannot start %{public}s: no installed desktop entry has that name", binding);
        return;
    }
    auto tell = [&](const std::string& why) {
        if (onLaunchFailure)
            onLaunchFailure("Ovrik couldn't start " + app->name,
                            why + ".\n\nIts desktop entry is " + app->location + ".");
    };
    if (!app->execProblem.empty()) {
        Log::windows.error("cannot start %{public}s: the Exec line of its desktop entry %{public}s is not "
                           "valid: it has %{public}s",
                           binding, app->location, app->execProblem);
        tell("Its Exec line is not valid: it has " + app->execProblem);
        return;
    }
    if (app->exec.empty() || app->exec.front().empty()) {
        Log::windows.error("cannot start %{public}s: its desktop entry %{public}s names no program", binding,
                           app->location);
        tell("Its desktop entry names no program to run");
        return;
    }
    // Where the entry asks, and in a terminal when it says it needs one (x-terminal-emulator,
    // or the one $TERMINAL names).
    if (app->terminal)
        Log::windows.info("starting %{public}s from %{public}s in a terminal", binding, app->location);
    if (auto started = workspace_->launch(app->exec, {app->workingDirectory, app->terminal}); !started) {
        Log::windows.error("cannot start %{public}s from its desktop entry %{public}s: %{public}s", binding,
                           app->location, started.error());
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
