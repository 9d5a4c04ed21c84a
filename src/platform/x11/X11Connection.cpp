/*
 * Opens the single xcb connection, finds the chosen screen and interns the EWMH atoms, then starts
 * a thread that blocks waiting for events. That thread runs the watchers on each event as it is
 * read, batches whatever none of them claimed, and posts each batch to the main queue, where
 * dispatch hands every event to the handlers. close() sets closing_ and shuts the socket down so
 * the blocked wait returns and the thread can be joined; the destructor calls it before wiping the
 * EWMH state and disconnecting. Atoms are cached per name under their own mutex.
 */
#include "platform/x11/X11Connection.h"

#include "platform/x11/XcbReply.h"

#include <cstring>
#include <sys/socket.h>
#include <vector>

namespace ovrik::x11 {

std::shared_ptr<X11Connection> X11Connection::open(platform::Runtime& runtime, const char* display) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it. From here on, every early
    // nullptr return drops conn, and its destructor disconnects c.
    std::shared_ptr<X11Connection> conn(new X11Connection(runtime, c, screen));
    if (!conn->screen_)
        return nullptr;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &conn->ewmh_);
    if (!xcb_ewmh_init_atoms_replies(&conn->ewmh_, cookies, nullptr))
        return nullptr;
    // The thread holds a raw pointer, so it does not keep the connection alive; the destructor's
    // close() joins it before the object goes.
    conn->reader_ = std::thread([raw = conn.get()] { raw->readEvents(); });
    return conn;
}

X11Connection::X11Connection(platform::Runtime& runtime, xcb_connection_t* c, int screenNumber)
    : runtime_(runtime), conn_(c), screenNumber_(screenNumber) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Counts through the roots; screen_ stays null when screenNumber is past the last one, which
    // open() treats as failure.
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
        if (i == screenNumber)
            screen_ = it.data;
}

void X11Connection::close() {
    closing_ = true;
    if (reader_.joinable()) {
        // Wake the reader: shutting the socket down ends its wait.
        ::shutdown(xcb_get_file_descriptor(conn_), SHUT_RDWR);
        // A thread cannot join itself (std::thread throws), so a close() made on the reader thread
        // detaches it instead.
        if (reader_.get_id() == std::this_thread::get_id())
            reader_.detach();
        else
            reader_.join();
    }
}

X11Connection::~X11Connection() {
    close();
    if (ewmh_.connection)
        xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(conn_);
}

xcb_atom_t X11Connection::atom(const std::string& name) {
    {
        std::lock_guard lock(atomMutex_);
        auto it = atoms_.find(name);
        if (it != atoms_.end())
            return it->second;
    }
    // The lock is released for the round trip so other lookups do not wait on the server. Two
    // threads may intern the same name at once, and both get the same atom back. A NONE result is
    // not cached, so it is asked for again next time.
    auto cookie = xcb_intern_atom(conn_, 0, static_cast<uint16_t>(name.size()), name.c_str());
    auto r = xcbReply(xcb_intern_atom_reply(conn_, cookie, nullptr));
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    if (a != XCB_ATOM_NONE) {
        std::lock_guard lock(atomMutex_);
        atoms_[name] = a;
    }
    return a;
}

int X11Connection::addEventHandler(EventHandler handler) {
    int id = nextHandler_++;
    // handlers_ has no lock; dispatch reads it on the main queue, so handlers are added and
    // removed there too.
    handlers_[id] = std::move(handler);
    return id;
}

void X11Connection::removeEventHandler(int id) {
    handlers_.erase(id);
}

int X11Connection::addEventWatcher(EventWatcher watcher) {
    std::lock_guard lock(watcherMutex_);
    int id = nextWatcher_++;
    watchers_[id] = std::move(watcher);
    return id;
}

void X11Connection::removeEventWatcher(int id) {
    std::lock_guard lock(watcherMutex_);
    watchers_.erase(id);
}

void X11Connection::selectInput(xcb_window_t window, uint32_t mask) {
    auto cookie = xcb_get_window_attributes(conn_, window);
    auto r = xcbReply(xcb_get_window_attributes_reply(conn_, cookie, nullptr));
    // If the attributes cannot be read (the window is gone), current is 0 and only mask is
    // written. Example: current 0x20 with mask 0x400000 gives 0x400020.
    uint32_t current = r ? r->your_event_mask : 0;
    uint32_t value = current | mask;
    xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &value);
}

namespace {
xcb_timestamp_t timeOf(const xcb_generic_event_t& ev) {
    // The 0x7f mask drops the bit that marks events sent with SendEvent, so synthetic events give
    // their time too. CURRENT_TIME means none, and the caller then keeps the last real time.
    switch (ev.response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        return reinterpret_cast<const xcb_key_press_event_t&>(ev).time;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        return reinterpret_cast<const xcb_button_press_event_t&>(ev).time;
    case XCB_PROPERTY_NOTIFY:
        return reinterpret_cast<const xcb_property_notify_event_t&>(ev).time;
    default:
        return XCB_CURRENT_TIME;
    }
}
} // namespace

void X11Connection::readEvents() {
    for (;;) {
        auto ev = xcbReply(xcb_wait_for_event(conn_));
        // A null event means the connection ended: either close() shut the socket down, or the
        // server connection broke.
        if (!ev) {
            if (closing_)
                return;
            broken_ = true;
            std::weak_ptr<X11Connection> weak = weak_from_this();
            // The task holds only a weak pointer, so a connection destroyed before the main queue
            // runs it is neither kept alive nor touched.
            runtime_.main().async([weak] {
                if (auto self = weak.lock(); self && self->onBroken_)
                    self->onBroken_();
            });
            return;
        }
        // Whatever the same read brought goes over in one task: a busy client's events then
        // cost the main thread one wake-up, not one each.
        auto batch = std::make_shared<std::vector<XcbReply<xcb_generic_event_t>>>();
        auto take = [&](XcbReply<xcb_generic_event_t> e) {
            if (auto t = timeOf(*e); t != XCB_CURRENT_TIME)
                lastTimestamp_ = t;
            bool claimed = false;
            {
                std::lock_guard lock(watcherMutex_);
                for (auto& [id, watch] : watchers_)
                    claimed = watch(*e) || claimed;
            }
            if (!claimed)
                batch->push_back(std::move(e));
        };
        take(std::move(ev));
        // Bounded: under a flood (another client typing through a chord grab, each answer
        // releasing the next press) the queue may never run dry, and the main thread must still
        // hear of what came so far.
        for (size_t taken = 1; taken < kMaxBatch; ++taken) {
            // Takes only events already read from the socket, without reading more, so the batch
            // holds what the last read brought.
            xcb_generic_event_t* more = xcb_poll_for_queued_event(conn_);
            if (!more)
                break;
            take(XcbReply<xcb_generic_event_t>(more));
        }
        // After close() nothing more is posted to the runtime, even events already read.
        if (closing_)
            return;
        if (batch->empty())
            continue;
        std::weak_ptr<X11Connection> weak = weak_from_this();
        runtime_.main().async([weak, batch] {
            // The pointer is locked per event, so if the connection goes partway through a batch,
            // the rest are dropped.
            for (auto& e : *batch)
                if (auto self = weak.lock())
                    self->dispatch(*e);
        });
    }
}

void X11Connection::dispatch(const xcb_generic_event_t& ev) {
    // Copy: a handler may add or remove handlers.
    auto handlers = handlers_;
    for (auto& [id, h] : handlers)
        if (handlers_.count(id))
            h(ev);
}

void X11Connection::setLog(std::shared_ptr<platform::LogSink> log) {
    std::lock_guard lock(logMutex_);
    log_ = std::move(log);
}

void X11Connection::log(platform::LogLevel level, const std::string& message) {
    std::shared_ptr<platform::LogSink> sink;
    {
        std::lock_guard lock(logMutex_);
        // The sink is copied under the lock and written outside it, so a slow sink never holds up
        // setLog or other loggers.
        sink = log_;
    }
    if (sink)
        sink->write({"com.fennmoor.ovrik", "windows", level, message});
}

} // namespace ovrik::x11
