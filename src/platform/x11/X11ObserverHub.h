#pragma once

#include "platform/Accessibility.h"
#include "platform/x11/X11WindowTable.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ovrik::x11 {

// Turns the window manager's property changes into the accessibility notifications observers
// subscribe to: a client appearing in _NET_CLIENT_LIST is "AXWindowCreated" (on the application
// element), one leaving it "AXUIElementDestroyed" (on the window), _NET_ACTIVE_WINDOW moving is
// "AXFocusedWindowChanged" (with the new window; each window the keyboard went to on the way,
// from the clients' focus events, is told in order too) and, when the application changed,
// "AXApplicationActivated"; a client's title changing is "AXTitleChanged", its hidden state
// "AXWindowMiniaturized" or "AXWindowDeminiaturized". Observers are per application instance id
// (X11Applications). Everything runs on the main queue.
//
// Bursts are coalesced into frames: a client list that changes many times (a program mapping
// hundreds of windows) is read once per frame, from the window table, and a window retitled many
// times a frame is "AXTitleChanged" once, so the cost follows what the observers can use rather
// than what the clients do. A window whose class or process changes moves to its new application
// as if it had gone from the old one and appeared in the new. Clients change their state
// (_NET_WM_STATE) all the time; what it became is read on a queue of the hub's own, every window
// changed meanwhile in one go, and told back on the main queue, which never waits on the server
// for it.
class X11ObserverHub : public std::enable_shared_from_this<X11ObserverHub> {
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    static std::shared_ptr<X11ObserverHub> create(std::shared_ptr<X11WindowTable> table);
    ~X11ObserverHub();

    platform::AXObserverResult createObserver(int32_t pid, platform::AXNotificationHandler handler);

    class Observer;

private:
    explicit X11ObserverHub(std::shared_ptr<X11WindowTable> table)
        : table_(std::move(table)), conn_(table_->connection()),
          stateQueue_(conn_->runtime().makeSerialQueue("com.fennmoor.ovrik.window-states")) {}
    void start();
    void onEvent(const xcb_generic_event_t& ev);
    void refreshClients();
    // Runs the work the frame gathered; anything that depends on the client list first brings
    // it up to date, so notifications keep their order.
    void scheduleFrame();
    void runFrame();
    void settleClients();
    bool knowClient(uint32_t window, int32_t pid);
    // Tells the newly active window's application, once per change.
    void focusMoved(std::optional<uint32_t> active);
    // Reads the states of the windows that changed them, unless a read is under way (it reads
    // again when it is back).
    void readStates();
    void statesRead(const std::vector<WindowFacts>& facts);
    void deliver(int32_t pid, const platform::AXElement& subscribedOn, const platform::AXElement& about,
                 const std::string& notification);

    struct Client {
        int32_t pid = 0;
        bool hidden = false;
    };
    std::shared_ptr<X11WindowTable> table_;
    std::shared_ptr<X11Connection> conn_;
    int handlerId_ = 0;
    std::map<uint32_t, Client> clients_;
    std::optional<uint32_t> active_;
    int32_t activePid_ = 0;
    std::vector<std::weak_ptr<Observer>> observers_;
    bool clientsStale_ = false;
    bool frameScheduled_ = false;
    std::set<uint32_t> retitled_;
    platform::QueuePtr stateQueue_;
    std::set<uint32_t> stateChanged_;
    bool stateReading_ = false;
};

} // namespace ovrik::x11
