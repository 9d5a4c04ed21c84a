#pragma once

#include "platform/Accessibility.h"
#include "platform/x11/X11ObserverHub.h"
#include "platform/x11/X11WindowTable.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace ovrik::x11 {

// The accessibility interface on X11, answered from the window manager's properties. A "pid" is
// an application instance id (X11Applications). An application element is (app, 0), a window
// element (app, window id), a window's close button (app, window id | 1 << 32). "AXWindows" lists an
// application's windows on the current desktop; remote tokens reach its windows on every desktop. Trust means
// the display is open and an EWMH window manager runs.
class X11Accessibility : public platform::Accessibility {
public:
    // Observers are fed by the connection's events, so create this on the main thread.
    explicit X11Accessibility(std::shared_ptr<X11WindowTable> table);
    ~X11Accessibility() override;
    X11Accessibility(const X11Accessibility&) = delete;
    X11Accessibility& operator=(const X11Accessibility&) = delete;

    static constexpr uint64_t kCloseButtonBit = 1ull << 32;

    bool isProcessTrusted() override;
    void promptForAccessibility() override {}
    void openTrustSettings() override {}

    platform::AXElement applicationElement(int32_t pid) override { return {pid, 0}; }
    platform::AXCopyResult copyAttributeValue(const platform::AXElement& element,
                                              const std::string& attribute) override;
    platform::AXMultipleCopyResult
    copyMultipleAttributeValues(const platform::AXElement& element,
                                const std::vector<std::string>& attributes) override;
    int setAttributeValue(const platform::AXElement& element, const std::string& attribute,
                          const platform::AXValue& value) override;
    int performAction(const platform::AXElement& element, const std::string& action) override;
    std::optional<uint32_t> windowNumber(const platform::AXElement& element) override;
    std::optional<platform::AXElement> elementFromRemoteToken(const platform::RemoteToken& token) override;
    // Element ids are positions in the application's window list.
    std::optional<uint64_t> remoteTokenLimit(int32_t pid) override;
    int setMessagingTimeout(const platform::AXElement&, float) override {
        return platform::AXErrorCode::success;
    }
    platform::AXObserverResult createObserver(int32_t pid, platform::AXNotificationHandler handler) override {
        return hub_->createObserver(pid, std::move(handler));
    }

private:
    // The application's client windows on every desktop, oldest first; refreshed when older than a
    // moment, so a token search costs one listing rather than one per token.
    std::vector<uint32_t> windowsOfPid(int32_t pid);
    bool ownsWindow(int32_t pid, uint32_t window);
    // Asks the manager to activate `window`, with the active window of the reading held, if any.
    void requestActivate(xcb_window_t window);
    void onEvent(const xcb_generic_event_t& ev);

    std::shared_ptr<X11WindowTable> table_;
    std::shared_ptr<X11Connection> conn_;
    std::shared_ptr<X11ObserverHub> hub_;
    int handlerId_ = 0;
    // Whether a window manager runs, asked again only once the root's check window property
    // changes or the check window goes, so the permission poll costs no round trip.
    std::mutex trustMutex_;
    std::optional<bool> trusted_;
    xcb_window_t checkWindow_ = XCB_WINDOW_NONE;
    std::mutex cacheMutex_;
    struct CachedList {
        std::chrono::steady_clock::time_point at;
        std::vector<uint32_t> windows;
    };
    std::map<int32_t, CachedList> byPid_;
};

} // namespace ovrik::x11
