#pragma once

#include "platform/Geometry.h"
#include "platform/InstalledApplications.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// A running application as the palette chooses among them.
struct PaletteApplication {
    int32_t pid = 0;
    std::string name; // empty when it has none
    std::optional<platform::IconRef> icon;
    std::optional<std::string> bundleId;
    bool regular = true; // an ordinary application with windows, not an accessory or agent
};

// A window as the window server lists it.
struct PaletteWindow {
    uint32_t id = 0;
    int32_t pid = 0;
    std::optional<std::string> title;
    std::optional<platform::Rect> bounds;
};

// What the palette needs of the running applications and their windows. The composition root
// adapts the workspace, the global window enumerator and the window activator to it.
class PaletteWindowSource {
public:
    virtual ~PaletteWindowSource() = default;
    // In the workspace's own order. Any thread: the scan lists them on a background queue.
    virtual std::vector<PaletteApplication> runningApplications() const = 0;
    // This program's process identifier.
    virtual int32_t ownPid() const = 0;
    virtual std::optional<int32_t> frontmostPid() const = 0;
    // Brings a running application forward with no options; false when it no longer runs.
    virtual bool activateApplication(int32_t pid) = 0;
    // The windows of each process in the order given, each process's in window-server order; a
    // process whose query fails contributes none. Synchronous; runs on a background queue.
    virtual std::vector<PaletteWindow> windows(const std::vector<int32_t>& pids) const = 0;
    // Raises a window on its desktop (switching desktops first when needed) on the activation
    // queue and returns at once; `originFrontPid` is the application that was frontmost before.
    virtual void activateWindow(const PaletteWindow& window, bool centerMouse,
                                std::optional<int32_t> originFrontPid) = 0;
};

} // namespace ovrik
