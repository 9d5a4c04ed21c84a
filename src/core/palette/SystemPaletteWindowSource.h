/*
 * Declares the system-backed palette window source. Application listing and activation go to the
 * workspace, window listing goes to the window server through the global enumerator, and window
 * raising goes to the activator.
 */
#pragma once

#include "core/activation/WindowActivator.h"
#include "core/palette/PaletteServices.h"
#include "core/windows/WindowServerWindows.h"
#include "platform/Workspace.h"

#include <memory>

namespace ovrik {

// The palette's window source over the workspace, the window server's listing and the window
// activator.
class SystemPaletteWindowSource : public PaletteWindowSource {
public:
    SystemPaletteWindowSource(std::shared_ptr<platform::Workspace> workspace,
                              std::shared_ptr<WindowServer> windows,
                              std::shared_ptr<WindowActivator> activator, int32_t ownPid);

    std::vector<PaletteApplication> runningApplications() const override;
    int32_t ownPid() const override { return ownPid_; }
    std::optional<int32_t> frontmostPid() const override;
    bool activateApplication(int32_t pid) override;
    std::vector<PaletteWindow> windows(const std::vector<int32_t>& pids) const override;
    void activateWindow(const PaletteWindow& window, bool centerMouse,
                        std::optional<int32_t> originFrontPid) override;

private:
    // All three are dereferenced without a null check, so construction needs each of them
    // non-null.
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<WindowServer> windows_;
    std::shared_ptr<WindowActivator> activator_;
    // Fixed at construction and only handed back by ownPid().
    int32_t ownPid_;
};

} // namespace ovrik
