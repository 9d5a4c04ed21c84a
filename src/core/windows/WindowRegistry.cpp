/*
 * Keeps, per tracked application, a model of its live windows and focus, with workspace notices
 * deciding by bundle id which applications are tracked. Each tracked pid gets a window observer
 * whose callbacks (focusChanged, titleChanged, minimizedChanged, windowRemoved) patch the model
 * directly. Each also gets a debounced reconcile that runs discover on the concurrent scan queue
 * and hands the result to applyDiscovery on the main queue. reconcileWork_, reconcileInFlight_ and
 * reconcilePending_ keep at most one queued item and one running discovery per pid, remembering
 * the budget of a request that arrives while one runs. The registry must be owned by a shared_ptr,
 * as make provides, because start and later calls rely on weak_from_this and shared_from_this.
 */
#include "core/windows/WindowRegistry.h"

#include "core/support/Log.h"

#include <algorithm>

namespace ovrik {

using platform::AXElement;

WindowRegistry::WindowRegistry(platform::Runtime& runtime, std::shared_ptr<platform::Workspace> workspace,
                               std::shared_ptr<platform::Accessibility> accessibility,
                               std::shared_ptr<SystemWindowFinder> finder)
    : runtime_(runtime), workspace_(std::move(workspace)), accessibility_(std::move(accessibility)),
      finder_(std::move(finder)), scanQueue_(runtime.makeConcurrentQueue(queueLabel)) {}

std::shared_ptr<WindowRegistry> WindowRegistry::make(platform::Runtime& runtime,
                                                     std::shared_ptr<platform::Workspace> workspace,
                                                     std::shared_ptr<platform::Accessibility> accessibility,
                                                     std::shared_ptr<SystemWindowFinder> finder) {
    return std::shared_ptr<WindowRegistry>(
        new WindowRegistry(runtime, std::move(workspace), std::move(accessibility), std::move(finder)));
}

WindowRegistry::~WindowRegistry() {
    // Cancelled items that have not run do not call back into the destroyed registry; the items
    // also hold only a weak pointer.
    for (auto& [pid, item] : reconcileWork_)
        item->cancel();
}

WindowRegistry::TrackedApp* WindowRegistry::tracked(int32_t pid) {
    auto it = apps_.find(pid);
    return it == apps_.end() ? nullptr : it->second.get();
}

const WindowRegistry::TrackedApp* WindowRegistry::tracked(int32_t pid) const {
    auto it = apps_.find(pid);
    return it == apps_.end() ? nullptr : it->second.get();
}

void WindowRegistry::start() {
    // A second call does nothing, so notices are subscribed once.
    if (started_)
        return;
    started_ = true;
    std::weak_ptr<WindowRegistry> weak = weak_from_this();
    applicationNotices_ = workspace_->observeApplications(
        [weak](platform::ApplicationEvent event, const platform::RunningApplication& application) {
            auto self = weak.lock();
            if (!self)
                return;
            if (event == platform::ApplicationEvent::Launched)
                self->appLaunched(application);
            else
                self->appTerminated(application);
        });
    Log::registry.debug("started");
}

void WindowRegistry::setTrackedBundleIds(const std::set<std::string>& bundleIds) {
    trackedBundleIds_ = bundleIds;
    // Leaving pids are collected first because untrack removes entries from apps_, which would
    // invalidate the loop's iterator.
    std::vector<int32_t> leaving;
    for (auto& [pid, app] : apps_)
        if (!trackedBundleIds_.contains(app->bundleId))
            leaving.push_back(pid);
    for (int32_t pid : leaving)
        untrack(pid);
    // Before start only pruning happens; already-running applications are picked up by a later
    // call to this method after start. Only regular applications whose bundle id is in the set are
    // tracked here.
    if (!started_)
        return;
    for (auto& application : workspace_->runningApplications())
        if (application.activationPolicy == platform::ActivationPolicy::Regular && application.bundleId &&
            trackedBundleIds_.contains(*application.bundleId))
            trackIfNeeded(application);
}

void WindowRegistry::appLaunched(const platform::RunningApplication& application) {
    // A launch is tracked whatever its activation policy: the application may not have
    // settled on one yet.
    if (application.bundleId && trackedBundleIds_.contains(*application.bundleId))
        trackIfNeeded(application);
}

void WindowRegistry::appTerminated(const platform::RunningApplication& application) {
    untrack(application.pid);
}

void WindowRegistry::trackIfNeeded(const platform::RunningApplication& application) {
    int32_t pid = application.pid;
    // A pid already tracked is left untouched, so a repeated launch notice or set update does not
    // rebuild its observer.
    if (apps_.contains(pid) || !application.bundleId)
        return;
    auto app = std::make_shared<TrackedApp>();
    app->pid = pid;
    app->bundleId = *application.bundleId;
    // The observer may be null. Tracking proceeds without one, and applyDiscovery then updates
    // windows without observing them.
    app->observer = AppWindowObserver::make(pid, weak_from_this(), accessibility_);
    apps_[pid] = app;
    Log::registry.debug("track %{public}s pid=%d observer=%{bool}d", app->bundleId, pid,
                        app->observer != nullptr);

    std::shared_ptr<SystemWindowFinder> finder = finder_;
    // The task captures the finder, not the registry, so it still runs if the registry is
    // destroyed meanwhile.
    scanQueue_->async([finder, pid] { finder->elements().enableManualAccessibility(pid); });
    scheduleReconcile(pid, trackingBudgetMs);
    // A second look once the application has had time to put up its first windows.
    std::weak_ptr<WindowRegistry> weak = weak_from_this();
    runtime_.main().asyncAfter(platform::seconds(followUpSeconds), [weak, pid] {
        auto self = weak.lock();
        // The check is by pid only, so an application untracked and tracked again under the same
        // pid also gets this second look.
        if (self && self->apps_.contains(pid))
            self->scheduleReconcile(pid, trackingBudgetMs);
    });
}

void WindowRegistry::untrack(int32_t pid) {
    // Extracting keeps the TrackedApp alive until the end of this function while its windows are
    // forgotten.
    auto node = apps_.extract(pid);
    if (!node)
        return;
    auto& app = *node.mapped();
    if (app.observer)
        app.observer->invalidate();
    if (auto it = reconcileWork_.find(pid); it != reconcileWork_.end()) {
        it->second->cancel();
        reconcileWork_.erase(it);
    }
    // With the in-flight mark cleared, a discovery still running for the old tracking finishes,
    // finds the application gone or replaced, and applies nothing.
    reconcileInFlight_.erase(pid);
    reconcilePending_.erase(pid);
    auto& elements = finder_->elements();
    for (auto& [wid, window] : app.windows)
        elements.forgetElement(wid);
    // Forgetting the pid lets a later tracking switch manual accessibility on again.
    elements.forgetManualAccessibility(pid);
    Log::registry.debug("untrack %{public}s pid=%d", app.bundleId, pid);
}

void WindowRegistry::scheduleReconcile(int32_t pid, double budgetMs) {
    if (!tracked(pid))
        return;
    // Debounce: each call cancels the item not yet run and starts the delay afresh, so a burst of
    // calls leads to one reconcile with the last call's budget.
    if (auto it = reconcileWork_.find(pid); it != reconcileWork_.end())
        it->second->cancel();
    std::weak_ptr<WindowRegistry> weak = weak_from_this();
    auto item = platform::makeWorkItem([weak, pid, budgetMs] {
        if (auto self = weak.lock())
            self->runReconcile(pid, budgetMs);
    });
    reconcileWork_[pid] = item;
    runtime_.main().asyncAfter(platform::seconds(debounceSeconds), item);
}

void WindowRegistry::runReconcile(int32_t pid, double budgetMs) {
    // The item has run, so its entry is dropped first and a later scheduleReconcile does not
    // cancel a finished item.
    reconcileWork_.erase(pid);
    auto it = apps_.find(pid);
    if (it == apps_.end())
        return;
    std::shared_ptr<TrackedApp> app = it->second;
    if (reconcileInFlight_.contains(pid)) {
        // While a discovery runs, a new request only records its budget, replacing any earlier
        // pending one. It is scheduled once the running discovery is applied.
        reconcilePending_[pid] = budgetMs;
        return;
    }
    reconcileInFlight_.insert(pid);
    // focusNotices is copied on the main queue before the scan begins, so applyDiscovery can tell
    // whether focus notices arrived while discover ran.
    scanQueue_->async([self = shared_from_this(), app, pid, budgetMs, focusNotices = app->focusNotices] {
        auto discovery = self->discover(pid, budgetMs);
        discovery.focusNoticesBefore = focusNotices;
        std::weak_ptr<WindowRegistry> weak = self;
        self->runtime_.main().async([weak, app, pid, discovery = std::move(discovery)] {
            auto registry = weak.lock();
            if (!registry)
                return;
            auto current = registry->apps_.find(pid);
            // Untracked or tracked anew meanwhile: the marks belong to the newer tracking.
            if (current == registry->apps_.end() || current->second != app)
                return;
            registry->applyDiscovery(pid, discovery);
            registry->reconcileInFlight_.erase(pid);
            // A pending request goes through scheduleReconcile, and so through the debounce delay,
            // rather than running at once.
            if (auto pending = registry->reconcilePending_.extract(pid))
                registry->scheduleReconcile(pid, pending.mapped());
        });
    });
}

WindowRegistry::Discovery WindowRegistry::discover(int32_t pid, double budgetMs) {
    // One reading of the server serves the whole discovery: asked window by window, the work
    // grew with the square of the number of windows, and the answers came from many moments.
    const auto held = finder_->windowServer().server().holdReading();
    auto& elements = finder_->elements();
    elements.enableManualAccessibility(pid);
    auto live = finder_->liveWindows(pid, budgetMs);
    Discovery out;
    out.confirmed = live.confirmed;
    out.focusedId = finder_->focusedWindowId(pid);
    for (auto& window : live.windows) {
        DiscoveredWindow found;
        found.id = window.id;
        // Uses the element liveWindows attached, else the current "AXWindows" list, with no
        // further search.
        found.element = window.axElement(elements);
        found.title = window.title;
        // An "AXTitle" is read only when the listing gave no title, and an empty one is ignored.
        if (!found.title && found.element)
            if (auto title = elements.copyStringAttribute(*found.element, "AXTitle");
                title && !title->empty())
                found.title = title;
        found.bounds = window.frame(elements);
        found.minimized = window.isMinimized(elements);
        out.windows.push_back(std::move(found));
    }
    return out;
}

void WindowRegistry::applyDiscovery(int32_t pid, const Discovery& discovery) {
    auto* app = tracked(pid);
    // An unconfirmed discovery comes from accessibility alone, which sees only the current
    // desktop. Applying it would drop windows on other desktops, so it is discarded and seeded
    // stays as it was.
    if (!app || !discovery.confirmed)
        return;
    auto* observer = app->observer.get();
    // A confirmed empty list clears every window and the focus but still marks the application
    // seeded, so windows() answers an empty list rather than nothing.
    if (discovery.windows.empty()) {
        if (observer)
            for (auto& [wid, window] : app->windows)
                observer->unobserveWindow(wid);
        app->windows.clear();
        app->focusedWindowId.reset();
        app->seeded = true;
        return;
    }

    std::set<uint32_t> ids;
    for (auto& found : discovery.windows)
        ids.insert(found.id);
    // Windows the discovery did not list are removed, their observation ended and any focus on
    // them cleared.
    for (auto it = app->windows.begin(); it != app->windows.end();) {
        if (ids.contains(it->first)) {
            ++it;
            continue;
        }
        if (observer)
            observer->unobserveWindow(it->first);
        if (app->focusedWindowId == it->first)
            app->focusedWindowId.reset();
        it = app->windows.erase(it);
    }

    for (auto& found : discovery.windows) {
        if (auto known = app->windows.find(found.id); known != app->windows.end()) {
            LiveWindow& window = known->second;
            // Title and bounds are kept when the discovery could not read them; the minimized
            // state is always replaced.
            if (found.title)
                window.title = found.title;
            if (found.bounds)
                window.bounds = found.bounds;
            window.isMinimized = found.minimized;
            // A changed element ends observation of the window before the new element is stored
            // and observed below.
            if (found.element && found.element != window.axElement) {
                if (observer)
                    observer->unobserveWindow(found.id);
                window.axElement = found.element;
            }
        } else {
            // New windows start with focus order 0, so they sort after every window that has been
            // focused.
            app->windows.emplace(found.id, LiveWindow{found.id, pid, found.title, found.bounds,
                                                      found.minimized, found.element, 0});
        }
        // observeWindow is called again for every window with an element, whether known or new.
        if (found.element && observer)
            observer->observeWindow(found.id, *found.element);
    }

    // The focus may have moved while the discovery ran (the user clicked, or a switch of ours
    // landed): what was heard of since wins over what the discovery read before.
    const std::optional<uint32_t> focused =
        app->focusNotices == discovery.focusNoticesBefore ? discovery.focusedId : app->heardFocus;
    if (focused && app->windows.contains(*focused))
        app->focusedWindowId = focused;
    app->seeded = true;
    Log::registry.debug("seeded %{public}s pid=%d windows=%ld", app->bundleId, pid,
                        static_cast<long>(app->windows.size()));
}

std::optional<std::vector<Window>> WindowRegistry::windows(int32_t pid, bool includeMinimized) const {
    auto* app = tracked(pid);
    // Nothing is answered until the first confirmed discovery is applied, which tells an unread
    // application apart from one with no windows.
    if (!app || !app->seeded)
        return std::nullopt;
    std::vector<const LiveWindow*> kept;
    for (auto& [wid, window] : app->windows)
        if (includeMinimized || !window.isMinimized)
            kept.push_back(&window);
    // Most recently focused comes first, with ties by ascending window number. Windows 9, 4, 5, 2
    // with orders 7, 3, 0, 0 come out as 9, 4, 2, 5.
    std::stable_sort(kept.begin(), kept.end(), [](const LiveWindow* a, const LiveWindow* b) {
        if (a->focusOrder != b->focusOrder)
            return a->focusOrder > b->focusOrder;
        return a->id < b->id;
    });
    std::vector<Window> out;
    for (auto* window : kept)
        out.emplace_back(window->id, window->pid, window->title, window->bounds, window->axElement);
    return out;
}

std::optional<uint32_t> WindowRegistry::focusedWindowId(int32_t pid) const {
    auto* app = tracked(pid);
    return app ? app->focusedWindowId : std::nullopt;
}

Connection WindowRegistry::observeFocus(FocusHandler handler) {
    return focusMoved_.connect(
        [handler = std::move(handler)](const int32_t& pid, const uint32_t& wid) { handler(pid, wid); });
}

Connection WindowRegistry::observeRemoval(FocusHandler handler) {
    return windowGone_.connect(
        [handler = std::move(handler)](const int32_t& pid, const uint32_t& wid) { handler(pid, wid); });
}

void WindowRegistry::focusChanged(int32_t pid, uint32_t wid) {
    auto* app = tracked(pid);
    if (!app)
        return;
    // The notice is counted and its window remembered even when the window is not yet known, so a
    // discovery running now has its focus reading overridden.
    ++app->focusNotices;
    app->heardFocus = wid;
    if (auto it = app->windows.find(wid); it != app->windows.end()) {
        app->focusedWindowId = wid;
        // focusCounter_ is shared by every tracked application, so each focus gets a larger number
        // than any before it.
        it->second.focusOrder = ++focusCounter_;
    }
    // Told even for a window newer than the last discovery: it is still the one the user went to.
    focusMoved_.emit(pid, wid);
}

void WindowRegistry::titleChanged(int32_t pid, uint32_t wid, const std::optional<std::string>& title) {
    auto* app = tracked(pid);
    // A title that could not be read is ignored rather than clearing the known one.
    if (!app || !title)
        return;
    if (auto it = app->windows.find(wid); it != app->windows.end())
        it->second.title = title;
}

void WindowRegistry::minimizedChanged(int32_t pid, uint32_t wid, bool minimized) {
    auto* app = tracked(pid);
    if (!app)
        return;
    if (auto it = app->windows.find(wid); it != app->windows.end())
        it->second.isMinimized = minimized;
}

void WindowRegistry::windowRemoved(int32_t pid, uint32_t wid) {
    auto* app = tracked(pid);
    if (!app)
        return;
    // The window is dropped at once. A reconcile with eventBudgetMs is then scheduled to check the
    // rest of the listing, and only after that are removal observers told.
    app->windows.erase(wid);
    if (app->focusedWindowId == wid)
        app->focusedWindowId.reset();
    finder_->elements().forgetElement(wid);
    scheduleReconcile(pid, eventBudgetMs);
    windowGone_.emit(pid, wid);
}

} // namespace ovrik
