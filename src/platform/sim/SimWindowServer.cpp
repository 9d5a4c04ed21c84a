#include "platform/sim/SimWindowServer.h"

#include <algorithm>

namespace ovrik::sim {

std::vector<platform::ManagedDisplay> SimWindowServer::managedDisplaySpaces() {
    desktop_->charge("managedDisplaySpaces");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("managedDisplaySpaces")) return {};
    std::vector<platform::ManagedDisplay> out;
    for (auto& d : desktop_->displays_) out.push_back({d.identifier, d.spaces});
    return out;
}

std::optional<std::vector<uint32_t>> SimWindowServer::windowsOnSpaces(const std::vector<uint64_t>& spaces) {
    desktop_->charge("windowsOnSpaces");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("windowsOnSpaces")) return std::nullopt;
    std::vector<uint32_t> out;
    for (auto& w : desktop_->windows_)
        if (std::find(spaces.begin(), spaces.end(), w.space) != spaces.end()) out.push_back(w.number);
    return out;
}

std::optional<std::vector<platform::WindowRecord>> SimWindowServer::queryWindows(const std::vector<uint32_t>& numbers) {
    desktop_->charge("queryWindows");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("queryWindows")) return std::nullopt;
    std::vector<platform::WindowRecord> out;
    for (uint32_t n : numbers) {
        const SimWindow* w = desktop_->findLocked(n);
        if (!w) continue;
        platform::WindowRecord r;
        r.pid = w->pid;
        r.level = w->level;
        auto type = desktop_->spaceTypes_.find(w->space);
        r.spaceTypeMask = (type != desktop_->spaceTypes_.end() && type->second == 4) ? 0x20 : 0;
        r.attributes = w->attributes;
        r.tags = w->tags;
        r.number = w->number;
        r.parent = w->parent;
        r.title = w->serverTitle;
        if (desktop_->boundsAvailable_) r.bounds = w->bounds;
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<std::string> SimWindowServer::windowTitleProperty(uint32_t number) {
    desktop_->charge("windowTitleProperty");
    std::lock_guard lock(desktop_->mutex_);
    if (desktop_->shouldFailLocked("windowTitleProperty")) return std::nullopt;
    const SimWindow* w = desktop_->findLocked(number);
    return w ? w->propertyTitle : std::nullopt;
}

} // namespace ovrik::sim
