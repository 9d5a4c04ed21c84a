#include "platform/x11/X11ObserverHub.h"

#include "platform/x11/X11Ewmh.h"

#include <algorithm>

namespace ovrik::x11 {

using platform::AXElement;
namespace err = platform::AXErrorCode;

class X11ObserverHub::Observer : public platform::AXObserver {
public:
    Observer(std::weak_ptr<X11ObserverHub> hub, int32_t pid, platform::AXNotificationHandler handler)
        : hub_(std::move(hub)), pid_(pid), handler_(std::move(handler)) {}

    int addNotification(const AXElement& element, const std::string& notification) override {
        if (element.pid != pid_)
            return err::invalidElement;
        auto hub = hub_.lock();
        if (!hub)
            return err::cannotComplete;
        if (element.ref != 0 && !hub->knowClient(static_cast<uint32_t>(element.ref), pid_))
            return err::invalidElement;
        if (!subscriptions_.insert({element.ref, notification}).second)
            return err::notificationAlreadyRegistered;
        return err::success;
    }
    int removeNotification(const AXElement& element, const std::string& notification) override {
        return subscriptions_.erase({element.ref, notification}) ? err::success : err::failure;
    }

    bool wants(uint64_t ref, const std::string& notification) const {
        return subscriptions_.count({ref, notification}) > 0;
    }
    int32_t pid() const { return pid_; }
    void call(const AXElement& about, const std::string& notification) const {
        if (handler_)
            handler_(about, notification);
    }

private:
    std::weak_ptr<X11ObserverHub> hub_;
    int32_t pid_;
    platform::AXNotificationHandler handler_;
    std::set<std::pair<uint64_t, std::string>> subscriptions_;
};

std::shared_ptr<X11ObserverHub> X11ObserverHub::create(std::shared_ptr<X11WindowTable> table) {
    std::shared_ptr<X11ObserverHub> hub(new X11ObserverHub(std::move(table)));
    hub->start();
    return hub;
}

X11ObserverHub::~X11ObserverHub() {
    conn_->removeEventHandler(handlerId_);
}

void X11ObserverHub::start() {
    std::weak_ptr<X11ObserverHub> weak = weak_from_this();
    handlerId_ = conn_->addEventHandler([weak](const xcb_generic_event_t& ev) {
        if (auto self = weak.lock())
            self->onEvent(ev);
    });
    // The table listens to the root and the clients for us.
    refreshClients();
    // The manager may still name a window that is gone, and the server give its id to a new
    // window later: only a client listed now counts as having the focus.
    const auto active = table_->clients()->active;
    if (active && clients_.count(*active)) {
        active_ = active;
        activePid_ = clients_[*active].pid;
    }
}

platform::AXObserverResult X11ObserverHub::createObserver(int32_t pid,
                                                          platform::AXNotificationHandler handler) {
    if (conn_->isBroken() || pid <= 0)
        return {err::cannotComplete, nullptr};
    auto obs = std::make_shared<Observer>(weak_from_this(), pid, std::move(handler));
    std::erase_if(observers_, [](const std::weak_ptr<Observer>& w) { return w.expired(); });
    observers_.push_back(obs);
    return {err::success, obs};
}

void X11ObserverHub::deliver(int32_t pid, const AXElement& subscribedOn, const AXElement& about,
                             const std::string& notification) {
    // Copy first: a handler may create or drop observers.
    std::vector<std::shared_ptr<Observer>> live;
    for (auto& w : observers_)
        if (auto o = w.lock(); o && o->pid() == pid && o->wants(subscribedOn.ref, notification))
            live.push_back(o);
    for (auto& o : live)
        o->call(about, notification);
}

bool X11ObserverHub::knowClient(uint32_t window, int32_t pid) {
    if (auto it = clients_.find(window); it != clients_.end())
        return it->second.pid == pid;
    // Newer than the last client-list change we processed: ask the table.
    const auto clients = table_->clients();
    const auto facts = table_->facts(*clients, {window});
    if (!facts.front().exists || facts.front().app != pid)
        return false;
    clients_[window] = {pid, facts.front().hidden};
    // Not a managed client, so not one the table listens to.
    if (!clients->find(window)) {
        conn_->selectInput(window, XCB_EVENT_MASK_PROPERTY_CHANGE);
        conn_->flush();
    }
    return true;
}

void X11ObserverHub::refreshClients() {
    clientsStale_ = false;
    const auto clients = table_->clients();
    std::vector<uint32_t> added;
    std::vector<std::pair<uint32_t, Client>> removed;
    for (auto it = clients_.begin(); it != clients_.end();) {
        const WindowFacts* f = clients->find(it->first);
        if (f && f->app == it->second.pid) {
            ++it;
            continue;
        }
        // Gone, or moved to another application: the old one lost it.
        removed.emplace_back(it->first, it->second);
        it = clients_.erase(it);
    }
    for (const auto& f : clients->mappingOrder)
        if (clients_.try_emplace(f->window, Client{f->app, f->hidden}).second)
            added.push_back(f->window);
    // A window that has the focus and leaves the list, or comes into it under an id used before,
    // is not the one that had it: focus reaching it later is a move.
    if (active_ &&
        (std::find(added.begin(), added.end(), *active_) != added.end() ||
         std::any_of(removed.begin(), removed.end(), [&](const auto& r) { return r.first == *active_; })))
        active_.reset();
    for (uint32_t w : added) {
        int32_t pid = clients_[w].pid;
        if (pid > 0)
            deliver(pid, {pid, 0}, {pid, w}, "AXWindowCreated");
    }
    for (auto& [w, c] : removed)
        if (c.pid > 0)
            deliver(c.pid, {c.pid, w}, {c.pid, w}, "AXUIElementDestroyed");
}

void X11ObserverHub::settleClients() {
    if (clientsStale_)
        refreshClients();
}

void X11ObserverHub::scheduleFrame() {
    if (frameScheduled_)
        return;
    frameScheduled_ = true;
    std::weak_ptr<X11ObserverHub> weak = weak_from_this();
    conn_->runtime().main().asyncAfter(kFrame, [weak] {
        if (auto self = weak.lock())
            self->runFrame();
    });
}

void X11ObserverHub::runFrame() {
    frameScheduled_ = false;
    settleClients();
    auto retitled = std::move(retitled_);
    retitled_.clear();
    for (uint32_t w : retitled) {
        // Gone meanwhile: its destruction was told instead.
        auto it = clients_.find(w);
        if (it == clients_.end() || it->second.pid <= 0)
            continue;
        AXElement el{it->second.pid, w};
        deliver(el.pid, el, el, "AXTitleChanged");
    }
}

void X11ObserverHub::focusMoved(std::optional<uint32_t> active) {
    if (active == active_)
        return;
    active_ = active;
    if (!active || !clients_.count(*active))
        return;
    int32_t pid = clients_[*active].pid;
    if (pid <= 0)
        return;
    deliver(pid, {pid, 0}, {pid, *active}, "AXFocusedWindowChanged");
    if (pid != activePid_) {
        activePid_ = pid;
        deliver(pid, {pid, 0}, {pid, 0}, "AXApplicationActivated");
    }
}

void X11ObserverHub::onEvent(const xcb_generic_event_t& ev) {
    // The manager's active window changes faster than it can be read: a window active for a
    // moment is gone from it by then. The keyboard's trail, heard in the server's order ahead of
    // the property's change, tells each window the user passed through.
    if (auto focused = X11WindowTable::focusTakenBy(ev)) {
        // The newly focused window may be one the frame has not listed yet; one the manager does
        // not list is left to its word.
        if (!clients_.count(*focused))
            settleClients();
        if (clients_.count(*focused))
            focusMoved(focused);
        return;
    }
    if ((ev.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(ev);
    auto* e = conn_->ewmh();
    if (p.window == conn_->root()) {
        if (p.atom == e->_NET_CLIENT_LIST) {
            clientsStale_ = true;
            scheduleFrame();
        } else if (p.atom == e->_NET_ACTIVE_WINDOW) {
            // The newly active window may be one the frame has not listed yet. Only the property
            // that changed is read, not the whole table again.
            settleClients();
            focusMoved(ewmh::activeWindow(*conn_));
        }
        return;
    }
    auto it = clients_.find(p.window);
    if (it == clients_.end() || it->second.pid <= 0)
        return;
    if (p.atom == e->_NET_WM_NAME || p.atom == XCB_ATOM_WM_NAME) {
        retitled_.insert(p.window);
        scheduleFrame();
    } else if (p.atom == XCB_ATOM_WM_CLASS || p.atom == e->_NET_WM_PID) {
        // It may belong to another application now.
        clientsStale_ = true;
        scheduleFrame();
    } else if (p.atom == e->_NET_WM_STATE) {
        stateChanged_.insert(p.window);
        readStates();
    }
}

void X11ObserverHub::readStates() {
    if (stateReading_ || stateChanged_.empty())
        return;
    stateReading_ = true;
    std::vector<uint32_t> windows(stateChanged_.begin(), stateChanged_.end());
    stateChanged_.clear();
    std::weak_ptr<X11ObserverHub> weak = weak_from_this();
    stateQueue_->async([weak, table = table_, conn = conn_, windows = std::move(windows)] {
        if (conn->isBroken())
            return;
        // After every event so far, these changes' included.
        auto facts = table->facts(*table->clients(), windows);
        conn->runtime().main().async([weak, facts = std::move(facts)] {
            if (auto self = weak.lock())
                self->statesRead(facts);
        });
    });
}

void X11ObserverHub::statesRead(const std::vector<WindowFacts>& facts) {
    stateReading_ = false;
    settleClients();
    for (const auto& f : facts) {
        // Gone meanwhile: its destruction was told instead.
        auto it = clients_.find(f.window);
        if (it == clients_.end() || !f.exists)
            continue;
        if (f.hidden == it->second.hidden)
            continue;
        it->second.hidden = f.hidden;
        // The frame may have moved it to another application.
        const AXElement now{it->second.pid, f.window};
        if (now.pid > 0)
            deliver(now.pid, now, now, f.hidden ? "AXWindowMiniaturized" : "AXWindowDeminiaturized");
    }
    readStates();
}

} // namespace ovrik::x11
