/*
 * Brings the system's login-item registration in line with the requested option, reading the
 * current status before registering or unregistering.
 */
#include "core/shell/LaunchAtLogin.h"

#include "core/support/Log.h"

namespace ovrik {

using platform::LoginItemStatus;

void LaunchAtLogin::setEnabled(bool on) {
    if (!items_)
        return;
    const auto status = items_->status();
    // A login entry the user made is never changed, whichever way the option points.
    if (status == LoginItemStatus::userEntry) {
        Log::app.notice("launch at login is left to the user's own login item; not changing it to %{bool}d",
                        on);
        return;
    }
    std::expected<void, std::string> result;
    if (on) {
        if (status == LoginItemStatus::enabled)
            return;
        result = items_->registerItem();
    } else {
        // Turning off unregisters only an item that is enabled or awaiting approval; any other
        // status already counts as off.
        if (status != LoginItemStatus::enabled && status != LoginItemStatus::requiresApproval)
            return;
        result = items_->unregisterItem();
    }
    if (!result)
        Log::app.error("failed to set launch-at-login to %{bool}d: %{public}s", on, result.error());
}

} // namespace ovrik
