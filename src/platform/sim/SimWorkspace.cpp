#include "platform/sim/SimWorkspace.h"

namespace ovrik::sim {

platform::RunningApplication SimWorkspace::snapshotLocked(const SimProcess& p) const {
    platform::RunningApplication a;
    a.pid = p.pid;
    a.bundleId = p.bundleId;
    a.localizedName = p.name;
    a.activationPolicy = p.policy;
    a.isActive = desktop_->frontmost_ == p.pid;
    a.icon = p.icon;
    return a;
}

std::vector<platform::RunningApplication> SimWorkspace::runningApplications() {
    std::lock_guard lock(desktop_->mutex_);
    std::vector<platform::RunningApplication> out;
    for (auto& p : desktop_->processes_)
        if (p.running) out.push_back(snapshotLocked(p));
    return out;
}

std::vector<platform::RunningApplication> SimWorkspace::runningApplications(const std::string& bundleId) {
    std::lock_guard lock(desktop_->mutex_);
    std::vector<platform::RunningApplication> out;
    for (auto& p : desktop_->processes_)
        if (p.running && p.bundleId == bundleId) out.push_back(snapshotLocked(p));
    return out;
}

std::optional<platform::RunningApplication> SimWorkspace::runningApplication(int32_t pid) {
    std::lock_guard lock(desktop_->mutex_);
    auto p = desktop_->processLocked(pid);
    return p ? std::optional(snapshotLocked(*p)) : std::nullopt;
}

std::optional<platform::RunningApplication> SimWorkspace::frontmostApplication() {
    std::lock_guard lock(desktop_->mutex_);
    if (!desktop_->frontmost_) return std::nullopt;
    auto p = desktop_->processLocked(*desktop_->frontmost_);
    return p ? std::optional(snapshotLocked(*p)) : std::nullopt;
}

bool SimWorkspace::activate(int32_t pid) {
    std::lock_guard lock(desktop_->mutex_);
    desktop_->recordLocked("activate pid=" + std::to_string(pid));
    if (desktop_->shouldFailLocked("activate") || !desktop_->processLocked(pid)) return false;
    desktop_->frontmost_ = pid;
    return true;
}

void SimWorkspace::terminate(int32_t pid) {
    std::lock_guard lock(desktop_->mutex_);
    desktop_->recordLocked("terminate pid=" + std::to_string(pid));
}

bool SimWorkspace::launch(const std::vector<std::string>& arguments) {
    std::lock_guard lock(desktop_->mutex_);
    std::string entry = "launch";
    for (auto& a : arguments) entry += " " + a;
    desktop_->recordLocked(entry);
    if (desktop_->shouldFailLocked("launch")) return false;
    launches_.push_back(arguments);
    return true;
}

std::vector<std::vector<std::string>> SimWorkspace::launches() const {
    std::lock_guard lock(desktop_->mutex_);
    return launches_;
}

} // namespace ovrik::sim
