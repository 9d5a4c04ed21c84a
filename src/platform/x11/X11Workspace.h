#pragma once

#include "platform/InstalledApplications.h"
#include "platform/Workspace.h"
#include "platform/x11/X11Connection.h"

#include <memory>

namespace ovrik::x11 {

// Running applications on X11: the processes that own managed windows, named and identified
// through the desktop-entry index (bundle identifier = desktop-entry id, found by the window's
// WM_CLASS; the WM_CLASS instance when no entry matches).
class X11Workspace : public platform::Workspace {
public:
    X11Workspace(std::shared_ptr<X11Connection> conn, std::shared_ptr<platform::InstalledApplications> apps);
    ~X11Workspace() override;

    std::vector<platform::RunningApplication> runningApplications() override;
    std::vector<platform::RunningApplication> runningApplications(const std::string& bundleId) override;
    std::optional<platform::RunningApplication> runningApplication(int32_t pid) override;
    std::optional<platform::RunningApplication> frontmostApplication() override;
    bool activate(int32_t pid) override;
    void terminate(int32_t pid) override;
    bool launch(const std::vector<std::string>& arguments) override;
    // A process counts as launched when its first managed window appears and as terminated when
    // its last one goes.
    std::shared_ptr<void> observeApplications(platform::ApplicationEventHandler handler) override;

private:
    struct Notices;
    void clientsChanged();
    std::shared_ptr<X11Connection> conn_;
    std::shared_ptr<platform::InstalledApplications> apps_;
    std::shared_ptr<Notices> notices_;
    int handlerId_ = 0;
};

} // namespace ovrik::x11
