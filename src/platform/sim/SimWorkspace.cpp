/*
 * Serves workspace queries from the shared SimDesktop under its mutex and answers with snapshots
 * of processes. activate, terminate and launch first append a line to the desktop's log, and only
 * activate changes the model. Launches that pass their failure point are kept for tests in two
 * parallel lists.
 */
#include "platform/sim/SimWorkspace.h"

namespace ovrik::sim {

std::vector<platform::RunningApplication> SimWorkspace::runningApplications() {
    std::lock_guard lock(desktop_->mutex_);
    std::vector<platform::RunningApplication> out;
    // Only running processes are listed, in the desktop's process order.
    for (auto& p : desktop_->processes_)
        if (p.running)
            out.push_back(desktop_->snapshotLocked(p));
    return out;
}

std::vector<platform::RunningApplication> SimWorkspace::runningApplications(const std::string& bundleId) {
    std::lock_guard lock(desktop_->mutex_);
    std::vector<platform::RunningApplication> out;
    for (auto& p : desktop_->processes_)
        if (p.running && p.bundleId == bundleId)
            out.push_back(desktop_->snapshotLocked(p));
    return out;
}

std::optional<platform::RunningApplication> SimWorkspace::runningApplication(int32_t pid) {
    std::lock_guard lock(desktop_->mutex_);
    auto p = desktop_->processLocked(pid);
    return p ? std::optional(desktop_->snapshotLocked(*p)) : std::nullopt;
}

std::optional<platform::RunningApplication> SimWorkspace::frontmostApplication() {
    std::lock_guard lock(desktop_->mutex_);
    // No frontmost pid, or one the desktop no longer finds, both give nullopt.
    if (!desktop_->frontmost_)
        return std::nullopt;
    auto p = desktop_->processLocked(*desktop_->frontmost_);
    return p ? std::optional(desktop_->snapshotLocked(*p)) : std::nullopt;
}

bool SimWorkspace::activate(int32_t pid) {
    std::lock_guard lock(desktop_->mutex_);
    desktop_->recordLocked("activate pid=" + std::to_string(pid));
    // The attempt is logged before the failure check, so refused activations still show.
    if (desktop_->shouldFailLocked("activate") || !desktop_->processLocked(pid))
        return false;
    desktop_->bringForwardLocked(pid);
    return true;
}

void SimWorkspace::terminate(int32_t pid) {
    std::lock_guard lock(desktop_->mutex_);
    // Only logged; no process state is touched here.
    desktop_->recordLocked("terminate pid=" + std::to_string(pid));
}

std::expected<void, std::string> SimWorkspace::launch(const std::vector<std::string>& arguments,
                                                      const platform::LaunchOptions& options) {
    std::lock_guard lock(desktop_->mutex_);
    std::string entry = "launch";
    for (auto& a : arguments)
        entry += " " + a;
    desktop_->recordLocked(entry);
    if (desktop_->shouldFailLocked("launch"))
        return std::unexpected("no program \"" + (arguments.empty() ? std::string() : arguments.front()) +
                               "\" on the PATH");
    // Failed launches are logged but not kept, so launches() and launchOptions() stay
    // index-aligned.
    launches_.push_back(arguments);
    launchOptions_.push_back(options);
    return {};
}

std::shared_ptr<void> SimWorkspace::observeApplications(platform::ApplicationEventHandler handler) {
    // The caller's handle is the very object added to the desktop's handler list.
    auto shared = std::make_shared<platform::ApplicationEventHandler>(std::move(handler));
    std::lock_guard lock(desktop_->mutex_);
    desktop_->applicationHandlers_.push_back(shared);
    return shared;
}

std::vector<std::vector<std::string>> SimWorkspace::launches() const {
    std::lock_guard lock(desktop_->mutex_);
    // Copies are taken under the desktop's mutex, which also guards these lists.
    return launches_;
}

std::vector<platform::LaunchOptions> SimWorkspace::launchOptions() const {
    std::lock_guard lock(desktop_->mutex_);
    return launchOptions_;
}

} // namespace ovrik::sim
