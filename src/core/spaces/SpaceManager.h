#pragma once

#include "core/windows/ElementSearch.h"
#include "platform/Displays.h"
#include "platform/Runtime.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// Lists the desktops of every display in one stable order and switches to one by its 1-based
// position, or to the desktop holding a window, with synthetic swipe gestures that are verified
// and bounded in time. Every call blocks and belongs on a background queue; callers serialise
// their switches. No state is kept: displays and desktops are read afresh on each call.
class SpaceManager {
public:
    struct SpaceInfo {
        long position = 0; // 1-based across all displays; the identity
        bool isFullscreen = false;
        bool isCurrent = false;
        std::optional<std::string> appName;  // full-screen desktops only
        std::optional<std::string> bundleId; // full-screen desktops only
        long displayIndex = 0;
        bool operator==(const SpaceInfo&) const = default;
    };

    // Raises a window whose desktop is not shown and waits for its desktop to come forward.
    using DirectFocus = std::function<bool(
        uint32_t wid, int32_t pid, std::optional<platform::AXElement> element, uint64_t targetSpace,
        const std::string& displayUUID, std::optional<int32_t> originFrontPid)>;

    SpaceManager(std::shared_ptr<platform::WindowServer> server, std::shared_ptr<platform::Displays> displays,
                 std::shared_ptr<platform::Workspace> workspace, std::shared_ptr<ElementSearch> elements,
                 platform::Clock& clock, int32_t ownPid);

    void setDirectFocus(DirectFocus directFocus) { directFocus_ = std::move(directFocus); }

    std::vector<SpaceInfo> orderedSpaces();
    // True when the target desktop is current at the end.
    bool switchToPosition(long position, std::optional<int32_t> originFrontPid, bool skipDirectFocus);
    bool switchToSpaceContaining(uint32_t wid, std::optional<int32_t> originFrontPid, bool skipDirectFocus);
    std::optional<std::string> displayUUID(uint64_t space);

    // The events of a swipe of `steps` desktops (at least one gesture of three events).
    static std::vector<platform::GestureEvent> swipeEvents(double sign, long steps);

    static constexpr auto cursorWarpPause = std::chrono::milliseconds(20);
    static constexpr long swipeTimeoutMs = 900;
    static constexpr auto firstMotionPoll = std::chrono::milliseconds(10);
    static constexpr auto settlePoll = std::chrono::milliseconds(16);
    static constexpr auto stalledStepPause = std::chrono::milliseconds(120);
    static constexpr int triesPerStep = 3;

private:
    struct DisplayContext {
        std::string uuid;
        std::vector<uint64_t> orderedIds;
    };
    struct WindowOnSpace {
        uint32_t wid;
        int32_t pid;
    };

    std::vector<platform::ManagedDisplay> orderedDisplayDicts();
    std::vector<DisplayContext> displayContexts();
    std::vector<uint64_t> orderedSpaceIds();
    std::optional<std::string> mainDisplayUUID();
    platform::Rect boundsForDisplay(const std::string& uuid);
    void warpCursorToDisplay(const std::string& uuid);
    std::optional<WindowOnSpace> firstWindow(uint64_t space);
    std::vector<int32_t> pidsOnSpace(uint64_t space);
    void harvestCurrentSpace(uint64_t space);
    void postSwipe(double sign, long steps);
    std::optional<uint64_t> waitForStableSpace(const std::string& display, uint64_t from, long timeoutMs);

    std::shared_ptr<platform::WindowServer> server_;
    std::shared_ptr<platform::Displays> displays_;
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<ElementSearch> elements_;
    platform::Clock& clock_;
    int32_t ownPid_;
    DirectFocus directFocus_;
};

} // namespace ovrik
