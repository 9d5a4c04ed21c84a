#pragma once

#include "core/spaces/SpaceManager.h"
#include "core/windows/ElementSearch.h"
#include "core/windows/Window.h"
#include "platform/Displays.h"
#include "platform/Runtime.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovrik {

// Brings one window to the front: raises it, makes its application frontmost with that window
// key, focuses and un-minimises it, follows it to another desktop when needed, and can centre
// the pointer on it. Activations run one at a time on a serial queue, so callers never wait;
// only the pointer move comes back to the main queue.
class WindowActivator : public std::enable_shared_from_this<WindowActivator> {
public:
    // Also lets the desktop switcher raise windows through this activator.
    static std::shared_ptr<WindowActivator>
    make(platform::Runtime& runtime, std::shared_ptr<platform::WindowServer> server,
         std::shared_ptr<platform::Displays> displays, std::shared_ptr<platform::Workspace> workspace,
         std::shared_ptr<ElementSearch> elements, std::shared_ptr<SpaceManager> spaces);

    // Returns at once; the origin is the frontmost application now unless given. `finished`, when
    // given, is called on the main queue once the activation has done all it does.
    void activate(const Window& window, bool centerMouse, std::optional<int32_t> originFrontPidOverride,
                  std::function<void()> finished = {});

    // Blocking: true when the window was raised and its desktop is (or became) current.
    bool directFocus(uint32_t wid, int32_t pid, std::optional<platform::AXElement> element,
                     uint64_t targetSpace, const std::string& displayUUID,
                     std::optional<int32_t> originFrontPid);

    // The record that makes a window key; `kind` tells the first send from the second.
    static platform::EventRecord makeKeyWindowRecord(uint32_t wid, uint8_t kind);

    static constexpr const char* queueLabel = "com.fennmoor.ovrik.window-activation";
    static constexpr uint32_t frontProcessOptions = 0x200;
    static constexpr double activateBudgetMs = 350;
    static constexpr double directFocusBudgetMs = 1000;
    static constexpr long commitWaitMs = 250;
    static constexpr int raiseAttempts = 2;
    static constexpr auto pollInterval = std::chrono::milliseconds(10);
    static constexpr double cursorDelayAfterSwitch = 0.35;

private:
    WindowActivator(platform::Runtime& runtime, std::shared_ptr<platform::WindowServer> server,
                    std::shared_ptr<platform::Displays> displays,
                    std::shared_ptr<platform::Workspace> workspace, std::shared_ptr<ElementSearch> elements,
                    std::shared_ptr<SpaceManager> spaces);

    void run(const Window& window, bool centerMouse, std::optional<int32_t> origin,
             std::shared_ptr<const void> reading);
    std::optional<uint64_t> spaceId(uint32_t wid);
    void makeKeyWindow(platform::ProcessSerial process, uint32_t wid);
    void focusWindowElement(const platform::AXElement& element);
    // Front process, make-key record and "AXRaise"; a stale element is re-resolved once within
    // the budget (and cached when `cacheFound`), and the element in use is updated.
    void raise(platform::ProcessSerial process, uint32_t wid, int32_t pid, platform::AXElement& element,
               double budgetMs, bool cacheFound);
    bool waitForDisplaySpace(uint64_t target, const std::string& displayUUID, long timeoutMs);
    void restoreOriginFront(std::optional<int32_t> originFrontPid, int32_t pid, uint64_t originSpace);
    void centerCursor(const Window& window, bool deferForSpaceSwitch);
    void activateApplication(int32_t pid);

    platform::Runtime& runtime_;
    platform::QueuePtr queue_;
    std::shared_ptr<platform::WindowServer> server_;
    std::shared_ptr<platform::Displays> displays_;
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<ElementSearch> elements_;
    std::shared_ptr<SpaceManager> spaces_;
    // Activations asked for and not yet run to their end.
    std::atomic<int> queued_{0};
};

} // namespace ovrik
