#pragma once

#include "core/apps/Permissions.h"
#include "core/settings/DesktopFacts.h"
#include "core/shell/ShellUi.h"
#include "core/shell/SwitchingServices.h"
#include "platform/Runtime.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ovrik {

// Keeps the keyboard tap armed exactly while the accessibility permission is granted. The
// system says nothing when the grant changes, so it is polled: fast while setup is incomplete or
// a window that shows the grant is open, slowly otherwise. An armed tap is kept enabled by a watchdog, since
// the system can switch a tap off. Also answers the onboarding window's buttons. Main thread only.
class PermissionPolling : public std::enable_shared_from_this<PermissionPolling> {
public:
    struct Dependencies {
        std::shared_ptr<Permissions> permissions;
        std::shared_ptr<SwitchingServices> switching;
        std::shared_ptr<ShellUi> ui;
        // The bundle identifiers the registry should track, from the configuration in force.
        std::function<std::set<std::string>()> trackedBundleIds;
        // Refreshes the status item.
        std::function<void()> updateStatusItem;
        // Opens the settings window (onboarding's "Open Ovrik Settings").
        std::function<void()> openSettings;
        // Told each grant polled, for the settings panes that show it; may be null.
        std::shared_ptr<DesktopFacts> desktopFacts = nullptr;
        // Whether the settings window is open, whose Home pane shows the grant; may be empty.
        std::function<bool()> settingsShown = nullptr;
    };

    static constexpr platform::Duration kFastInterval = platform::millis(1500);
    static constexpr platform::Duration kSlowInterval = platform::millis(5000);
    static constexpr platform::Duration kWatchdogInterval = platform::millis(500);
    static constexpr platform::Duration kWatchdogTolerance = platform::millis(50);
    // How long start-up work that no chord needs (the status item, the warm-ups) waits once the
    // tap is armed: a chord pressed at start-up is then read and carried out first.
    static constexpr platform::Duration kDeferredStartDelay = platform::millis(100);

    static std::shared_ptr<PermissionPolling> create(platform::Runtime& runtime, Dependencies deps);

    // Arms the tap and the window services when permitted; always refreshes the status item.
    // The first arming also warms the palette and the overlay up, on a later turn of the main
    // queue.
    void armTapIfPermitted();
    // One poll step.
    void refreshPermissionState();
    void startPermissionPolling();
    platform::Duration desiredPollInterval() const;
    void reschedulePermissionPolling();
    void startTapWatchdog();
    // Re-enables an armed tap. A tap that cannot be enabled again is gone: it then counts as
    // disarmed, so the next poll arms it anew.
    void keepTapEnabled();
    void wireOnboarding();
    void showOnboarding();
    // At termination: the poll timer and the watchdog stop, and a warm-up not yet run never runs.
    void stop();

    bool tapArmed() const { return tapArmed_; }
    bool hasWatchdog() const { return tapWatchdog_ != nullptr; }
    const platform::TimerPtr& pollTimer() const { return pollTimer_; }
    platform::Duration pollInterval() const { return pollInterval_; }

private:
    PermissionPolling(platform::Runtime& runtime, Dependencies deps);
    void disarm();
    void schedulePrewarm();

    platform::Runtime& runtime_;
    Dependencies deps_;
    bool tapArmed_ = false;
    // The grant last seen, to log its changes once each; the first look logs nothing (the
    // program says at launch when no window manager runs).
    std::optional<bool> seenGrant_;
    platform::TimerPtr tapWatchdog_;
    platform::TimerPtr pollTimer_;
    platform::WorkItemPtr prewarm_;
    platform::Duration pollInterval_{0};
    std::set<Permission> promptedPermissions_;
};

} // namespace ovrik
