#pragma once

#include "platform/Accessibility.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ovrik {

class WindowRegistry;

// Subscribes to the accessibility notifications of one tracked application and of each of its
// known windows, and turns them into updates of the window registry. Main queue only.
//
// What it relies on of the platform observer: deliveries arrive on the main queue, and only for
// a (element, name) pair subscribed on this observer. On the application element,
// "AXWindowCreated" carries the new window, "AXFocusedWindowChanged" the newly focused window
// and "AXApplicationActivated" the application. On a window element, "AXUIElementDestroyed",
// "AXTitleChanged", "AXWindowMiniaturized" and "AXWindowDeminiaturized" carry that window's
// element; a destroyed element no longer answers queries, so it is matched by equality with
// the element it was subscribed on. Dropping the platform observer ends every delivery.
class AppWindowObserver : public std::enable_shared_from_this<AppWindowObserver> {
public:
    // Absent when the platform observer cannot be created.
    static std::shared_ptr<AppWindowObserver> make(int32_t pid, std::weak_ptr<WindowRegistry> registry,
                                                   std::shared_ptr<platform::Accessibility> accessibility);
    // Ends every subscription, so no delivery reaches a destroyed object.
    ~AppWindowObserver();
    AppWindowObserver(const AppWindowObserver&) = delete;
    AppWindowObserver& operator=(const AppWindowObserver&) = delete;

    // Subscribes the window to all four window notifications, or to none (a later discovery
    // tries again). A window number already subscribed is left as it is.
    void observeWindow(uint32_t wid, const platform::AXElement& element);
    void unobserveWindow(uint32_t wid);
    // Removes every subscription; the object is inert afterwards.
    void invalidate();

    static constexpr std::array<const char*, 3> appNotifications{"AXWindowCreated", "AXFocusedWindowChanged",
                                                                 "AXApplicationActivated"};
    static constexpr std::array<const char*, 4> windowNotifications{
        "AXUIElementDestroyed", "AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized"};

private:
    AppWindowObserver(int32_t pid, std::weak_ptr<WindowRegistry> registry,
                      std::shared_ptr<platform::Accessibility> accessibility);

    void handle(const platform::AXElement& element, const std::string& notification);
    void removeWindowNotifications(const platform::AXElement& element);
    std::optional<uint32_t> windowId(const platform::AXElement& element);
    std::optional<std::string> title(const platform::AXElement& element);

    int32_t pid_;
    platform::AXElement appElement_;
    std::shared_ptr<platform::AXObserver> observer_;
    std::weak_ptr<WindowRegistry> registry_;
    std::map<uint32_t, platform::AXElement> windowElements_;
    std::shared_ptr<platform::Accessibility> accessibility_;
};

} // namespace ovrik
