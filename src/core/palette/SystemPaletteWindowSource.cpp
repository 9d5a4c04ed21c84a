/*
 * Adapts the workspace, the window-server listing and the window activator to the palette's window
 * source. It copies their records into the palette's own structs field by field. It keeps no state
 * beyond the shared services and the process identifier given at construction.
 */
#include "core/palette/SystemPaletteWindowSource.h"

#include "core/windows/GlobalWindowEnumerator.h"

namespace ovrik {

SystemPaletteWindowSource::SystemPaletteWindowSource(std::shared_ptr<platform::Workspace> workspace,
                                                     std::shared_ptr<WindowServer> windows,
                                                     std::shared_ptr<WindowActivator> activator,
                                                     int32_t ownPid)
    : workspace_(std::move(workspace)), windows_(std::move(windows)), activator_(std::move(activator)),
      ownPid_(ownPid) {}

std::vector<PaletteApplication> SystemPaletteWindowSource::runningApplications() const {
    std::vector<PaletteApplication> out;
    // An application with no localized name gets an empty name, and only the regular activation
    // policy counts as regular. The workspace's order is kept, and no process is filtered out,
    // this program included.
    for (const auto& app : workspace_->runningApplications())
        out.push_back({app.pid, app.localizedName.value_or(""), app.icon, app.bundleId,
                       app.activationPolicy == platform::ActivationPolicy::Regular});
    return out;
}

std::optional<int32_t> SystemPaletteWindowSource::frontmostPid() const {
    auto front = workspace_->frontmostApplication();
    return front ? std::optional<int32_t>(front->pid) : std::nullopt;
}

bool SystemPaletteWindowSource::activateApplication(int32_t pid) {
    // The process must still be listed before activate is called, so a vanished pid returns false
    // without an activation attempt. A listed one returns whatever activate reports.
    return workspace_->runningApplication(pid) && workspace_->activate(pid);
}

std::vector<PaletteWindow> SystemPaletteWindowSource::windows(const std::vector<int32_t>& pids) const {
    std::vector<PaletteWindow> out;
    for (auto& w : GlobalWindowEnumerator::windows(*windows_, pids))
        out.push_back({w.id, w.pid, w.title, w.bounds});
    return out;
}

void SystemPaletteWindowSource::activateWindow(const PaletteWindow& window, bool centerMouse,
                                               std::optional<int32_t> originFrontPid) {
    // The activator's Window is rebuilt from the palette window's four fields, with the
    // constructor's last argument left empty.
    activator_->activate(Window(window.id, window.pid, window.title, window.bounds, std::nullopt),
                         centerMouse, originFrontPid);
}

} // namespace ovrik
