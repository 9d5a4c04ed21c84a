#pragma once

#include "core/support/Signal.h"
#include "core/windows/AppWindowObserver.h"
#include "core/windows/SystemWindowFinder.h"
#include "core/windows/Window.h"
#include "platform/Accessibility.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovrik {

// One window as the registry holds it. `focusOrder` is 0 for a window never focused while its
// application was tracked.
struct LiveWindow {
    uint32_t id = 0;
    int32_t pid = 0;
    std::optional<std::string> title;
    std::optional<platform::Rect> bounds;
    bool isMinimized = false;
    std::optional<platform::AXElement> axElement;
    int64_t focusOrder = 0;
};

// One window as a background discovery found it.
struct DiscoveredWindow {
    uint32_t id = 0;
    std::optional<std::string> title;
    std::optional<platform::Rect> bounds;
    bool minimized = false;
    std::optional<platform::AXElement> element;
};

// A live copy of the windows of every running application whose bundle identifier is bound to
// a chord, so a chord press shows that application's windows at once, most recently focused
// first, without scanning. Accessibility notifications update the copy directly or ask for a
// debounced re-discovery of the whole list, which runs on a concurrent background queue and is
// merged back on the main queue. Everything but the discovery itself runs on the main queue.
class WindowRegistry : public std::enable_shared_from_this<WindowRegistry> {
public:
    static std::shared_ptr<WindowRegistry> make(platform::Runtime& runtime,
                                                std::shared_ptr<platform::Workspace> workspace,
                                                std::shared_ptr<platform::Accessibility> accessibility,
                                                std::shared_ptr<SystemWindowFinder> finder);

    ~WindowRegistry();
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // Begins listening for application launches and terminations; once.
    void start();
    // Untracks what left the set and, once started, tracks the running applications in it.
    void setTrackedBundleIds(const std::set<std::string>& bundleIds);

    // Most recently focused first, then never-focused windows by number; absent unless the
    // process is tracked and a confirmed discovery was applied.
    std::optional<std::vector<Window>> windows(int32_t pid, bool includeMinimized) const;
    std::optional<uint32_t> focusedWindowId(int32_t pid) const;

    // Re-discovers the process's windows once requests have been quiet for 0.15 s, with the
    // budget of the last request.
    void scheduleReconcile(int32_t pid, double budgetMs);

    // Every focus change of a tracked application, whether the window is held yet or not.
    using FocusHandler = std::function<void(int32_t pid, uint32_t wid)>;
    [[nodiscard]] Connection observeFocus(FocusHandler handler);
    // Every window of a tracked application the window system reports gone.
    [[nodiscard]] Connection observeRemoval(FocusHandler handler);

    // What the application observers report.
    void focusChanged(int32_t pid, uint32_t wid);
    void windowRemoved(int32_t pid, uint32_t wid);
    void titleChanged(int32_t pid, uint32_t wid, const std::optional<std::string>& title);
    void minimizedChanged(int32_t pid, uint32_t wid, bool minimized);

    static constexpr const char* queueLabel = "com.fennmoor.ovrik.window-registry";
    static constexpr double trackingBudgetMs = 1000;
    static constexpr double eventBudgetMs = 350;
    static constexpr double debounceSeconds = 0.15;
    static constexpr double followUpSeconds = 0.6;

private:
    struct TrackedApp {
        int32_t pid = 0;
        std::string bundleId;
        std::shared_ptr<AppWindowObserver> observer;
        std::map<uint32_t, LiveWindow> windows;
        std::optional<uint32_t> focusedWindowId;
        // Focus notices heard so far, and the window the latest named: a discovery's focused
        // window, read before that notice came, is older news than it.
        uint64_t focusNotices = 0;
        std::optional<uint32_t> heardFocus;
        bool seeded = false;
    };
    struct Discovery {
        std::vector<DiscoveredWindow> windows;
        std::optional<uint32_t> focusedId;
        bool confirmed = false;
        uint64_t focusNoticesBefore = 0;
    };

    WindowRegistry(platform::Runtime& runtime, std::shared_ptr<platform::Workspace> workspace,
                   std::shared_ptr<platform::Accessibility> accessibility,
                   std::shared_ptr<SystemWindowFinder> finder);

    void trackIfNeeded(const platform::RunningApplication& application);
    void untrack(int32_t pid);
    void appLaunched(const platform::RunningApplication& application);
    void appTerminated(const platform::RunningApplication& application);
    void runReconcile(int32_t pid, double budgetMs);
    // Background: reads nothing of the registry's state.
    Discovery discover(int32_t pid, double budgetMs);
    void applyDiscovery(int32_t pid, const Discovery& discovery);
    TrackedApp* tracked(int32_t pid);
    const TrackedApp* tracked(int32_t pid) const;

    platform::Runtime& runtime_;
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::Accessibility> accessibility_;
    std::shared_ptr<SystemWindowFinder> finder_;
    platform::QueuePtr scanQueue_;
    std::shared_ptr<void> applicationNotices_;

    std::map<int32_t, std::shared_ptr<TrackedApp>> apps_;
    std::set<std::string> trackedBundleIds_;
    int64_t focusCounter_ = 0;
    bool started_ = false;
    std::map<int32_t, platform::WorkItemPtr> reconcileWork_;
    std::set<int32_t> reconcileInFlight_;
    std::map<int32_t, double> reconcilePending_;
    Signal<int32_t, uint32_t> focusMoved_;
    Signal<int32_t, uint32_t> windowGone_;
};

} // namespace ovrik
