/*
 * Wraps one platform accessibility observer for a process. make subscribes the application
 * element, observeWindow and unobserveWindow add and drop the window subscriptions per window
 * number, and handle forwards each delivery to the WindowRegistry. windowElements_ maps window
 * numbers to the elements they were subscribed on, which is how a destroyed window, whose element
 * no longer answers, is recognised. invalidate drops every subscription and the platform observer,
 * after which observeWindow, unobserveWindow and handle return at once.
 */
#include "core/windows/AppWindowObserver.h"

#include "core/windows/WindowRegistry.h"

namespace ovrik {

using platform::AXElement;
namespace AXErrorCode = platform::AXErrorCode;

AppWindowObserver::AppWindowObserver(int32_t pid, std::weak_ptr<WindowRegistry> registry,
                                     std::shared_ptr<platform::Accessibility> accessibility)
    : pid_(pid), appElement_(accessibility->applicationElement(pid)), registry_(std::move(registry)),
      accessibility_(std::move(accessibility)) {}

std::shared_ptr<AppWindowObserver>
AppWindowObserver::make(int32_t pid, std::weak_ptr<WindowRegistry> registry,
                        std::shared_ptr<platform::Accessibility> accessibility) {
    // The constructor is private because the handler needs a weak pointer to an object already
    // owned by a shared_ptr.
    std::shared_ptr<AppWindowObserver> self(
        new AppWindowObserver(pid, std::move(registry), std::move(accessibility)));
    // The handler holds the object weakly: the platform observer it owns must not keep it alive.
    std::weak_ptr<AppWindowObserver> weak = self;
    auto made =
        self->accessibility_->createObserver(pid, [weak](const AXElement& element, const std::string& name) {
            if (auto observer = weak.lock())
                observer->handle(element, name);
        });
    if (made.error != AXErrorCode::success || !made.observer)
        return nullptr;
    self->observer_ = std::move(made.observer);
    for (const char* name : appNotifications)
        self->observer_->addNotification(self->appElement_, name);
    return self;
}

AppWindowObserver::~AppWindowObserver() {
    invalidate();
}

void AppWindowObserver::observeWindow(uint32_t wid, const AXElement& element) {
    if (!observer_ || windowElements_.contains(wid))
        return;
    bool all = true;
    for (const char* name : windowNotifications) {
        int error = observer_->addNotification(element, name);
        // A notification that is already registered counts as subscribed.
        if (error != AXErrorCode::success && error != AXErrorCode::notificationAlreadyRegistered)
            all = false;
    }
    // A partial subscription is undone, so a window is either fully watched or absent from the
    // map, which lets a later discovery try again.
    if (all)
        windowElements_.emplace(wid, element);
    else
        removeWindowNotifications(element);
}

void AppWindowObserver::unobserveWindow(uint32_t wid) {
    if (!observer_)
        return;
    // Removes the entry and hands back its element in one step. An unknown number yields an empty
    // node.
    auto node = windowElements_.extract(wid);
    if (node)
        removeWindowNotifications(node.mapped());
}

void AppWindowObserver::invalidate() {
    if (!observer_)
        return;
    for (const char* name : appNotifications)
        observer_->removeNotification(appElement_, name);
    // Window subscriptions go before the map is cleared, and the observer is reset last because
    // removal uses it.
    for (auto& [wid, element] : windowElements_)
        removeWindowNotifications(element);
    windowElements_.clear();
    observer_.reset();
}

// Callers must make sure observer_ is set.
void AppWindowObserver::removeWindowNotifications(const AXElement& element) {
    for (const char* name : windowNotifications)
        observer_->removeNotification(element, name);
}

void AppWindowObserver::handle(const AXElement& element, const std::string& notification) {
    auto registry = registry_.lock();
    // Deliveries that arrive after the registry is gone or after invalidate are ignored.
    if (!registry || !observer_)
        return;
    if (notification == "AXWindowCreated" || notification == "AXApplicationActivated") {
        // A new window or an activation is not applied directly; the registry is asked to
        // reconcile within its event budget.
        registry->scheduleReconcile(pid_, WindowRegistry::eventBudgetMs);
    } else if (notification == "AXFocusedWindowChanged") {
        if (auto wid = windowId(element))
            registry->focusChanged(pid_, *wid);
    } else if (notification == "AXUIElementDestroyed") {
        for (auto& [wid, held] : windowElements_) {
            if (held != element)
                continue;
            // The number is copied because unobserveWindow extracts the map node that `wid` refers
            // to. The loop then returns, since the entry it was walking is gone.
            uint32_t removed = wid;
            unobserveWindow(removed);
            registry->windowRemoved(pid_, removed);
            return;
        }
        // A destroyed element that matches no known window falls back to a reconcile.
        registry->scheduleReconcile(pid_, WindowRegistry::eventBudgetMs);
    } else if (notification == "AXTitleChanged") {
        if (auto wid = windowId(element))
            registry->titleChanged(pid_, *wid, title(element));
    } else if (notification == "AXWindowMiniaturized") {
        if (auto wid = windowId(element))
            registry->minimizedChanged(pid_, *wid, true);
    } else if (notification == "AXWindowDeminiaturized") {
        if (auto wid = windowId(element))
            registry->minimizedChanged(pid_, *wid, false);
    }
}

std::optional<uint32_t> AppWindowObserver::windowId(const AXElement& element) {
    auto wid = accessibility_->windowNumber(element);
    // An element with no window number, or with 0, yields nothing, so its notification is dropped.
    if (!wid || *wid == 0)
        return std::nullopt;
    return wid;
}

std::optional<std::string> AppWindowObserver::title(const AXElement& element) {
    auto r = accessibility_->copyAttributeValue(element, "AXTitle");
    if (r.error != AXErrorCode::success)
        return std::nullopt;
    auto text = std::get_if<std::string>(&r.value);
    // An empty title is reported the same as no title.
    if (!text || text->empty())
        return std::nullopt;
    return *text;
}

} // namespace ovrik
