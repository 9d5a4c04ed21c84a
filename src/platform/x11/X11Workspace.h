#pragma once

#include "platform/InstalledApplications.h"
#include "platform/Workspace.h"
#include "platform/x11/X11WindowTable.h"

#include <chrono>
#include <memory>

namespace ovrik::x11 {

// Running applications on X11: the applications of the managed windows as X11Applications groups
// them, named after their desktop entry (bundle identifier = desktop-entry id; the WM_CLASS
// instance when no entry matches). A "pid" here is an application instance id; activating one
// brings back the window of it that was active last (else its front window), on its own desktop,
// terminating one closes each of its windows.
class X11Workspace : public platform::Workspace {
public:
    explicit X11Workspace(std::shared_ptr<X11WindowTable> table);
    ~X11Workspace() override;

    std::vector<platform::RunningApplication> runningApplications() override;
    std::vector<platform::RunningApplication> runningApplications(const std::string& bundleId) override;
    std::optional<platform::RunningApplication> runningApplication(int32_t pid) override;
    std::optional<platform::RunningApplication> frontmostApplication() override;
    bool activate(int32_t pid) override;
    void terminate(int32_t pid) override;
    std::expected<void, std::string> launch(const std::vector<std::string>& arguments,
                                            const platform::LaunchOptions& options = {}) override;
    // An application counts as launched when its first managed window appears and as terminated
    // when its last one goes (a window naming its class or process late may move from one
    // application to another). The listing is read once per burst of such changes.
    std::shared_ptr<void> observeApplications(platform::ApplicationEventHandler handler) override;

private:
    static constexpr std::chrono::milliseconds kListingDelay{16};
    struct Notices;
    void clientsChanged();
    // The window the keyboard went to, else the manager's active window, is its application's last.
    void activeChanged(std::optional<xcb_window_t> focused);
    std::vector<platform::RunningApplication> runningApplications(const X11WindowTable::Clients& clients);
    std::shared_ptr<X11WindowTable> table_;
    std::shared_ptr<X11Connection> conn_;
    std::shared_ptr<X11Applications> apps_;
    std::shared_ptr<Notices> notices_;
    // Activations that wait for the window manager to show another desktop first.
    platform::QueuePtr switching_;
    int handlerId_ = 0;
};

} // namespace ovrik::x11
