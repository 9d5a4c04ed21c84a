#pragma once

#include "platform/LogSink.h"
#include "platform/Runtime.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace ovrik::x11 {

// The one connection to the X server. Requests may be made from any queue (xcb is thread-safe);
// events are read on a thread of their own and handed to the handlers on the main queue, so all
// state that events touch stays on the main thread.
class X11Connection : public std::enable_shared_from_this<X11Connection> {
public:
    // Null when the display cannot be opened. `display` null means $DISPLAY.
    static std::shared_ptr<X11Connection> open(platform::Runtime& runtime, const char* display = nullptr);
    // Closes the connection if close() did not.
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* xcb() const { return conn_; }
    xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }
    platform::Runtime& runtime() { return runtime_; }

    // Ends the event reader and waits for it, so that nothing reaches the runtime any more; every
    // request fails quietly afterwards. Others may still hold the connection, so the program calls
    // this before its runtime goes. Idempotent; not from an event handler.
    void close();

    xcb_atom_t atom(const std::string& name);
    void flush() { xcb_flush(conn_); }

    // True once the server connection broke or was closed; every request then fails quietly.
    bool isBroken() const {
        return broken_.load() || closing_.load() || xcb_connection_has_error(conn_) != 0;
    }
    // Called once on the main queue when the connection breaks.
    void setOnBroken(std::function<void()> f) { onBroken_ = std::move(f); }

    using EventHandler = std::function<void(const xcb_generic_event_t&)>;
    // Handlers run on the main queue for every event, in registration order.
    int addEventHandler(EventHandler handler);
    void removeEventHandler(int id);

    // Watchers run on the event reader's thread for every event as it is read, in the server's
    // order and before the event goes to the main queue, whatever the main thread is busy with:
    // for state that other threads read and that must have heard every event the server sent
    // before a given moment. A watcher answering true keeps the event from the main queue (it
    // asked for it alone). Keep them short; they may not make requests that wait for a reply.
    using EventWatcher = std::function<bool(const xcb_generic_event_t&)>;
    int addEventWatcher(EventWatcher watcher);
    void removeEventWatcher(int id);

    // Adds to the event mask of a window we do not own (keeps what we asked for before).
    void selectInput(xcb_window_t window, uint32_t mask);

    // Where this layer says what it refused of other clients' doing; nowhere until set. Any thread.
    void setLog(std::shared_ptr<platform::LogSink> log);
    void log(platform::LogLevel level, const std::string& message);

    // The server time of the last event seen, for requests that want a timestamp.
    xcb_timestamp_t lastTimestamp() const { return lastTimestamp_.load(); }

private:
    // Events read in one go and handed to the main thread as one task, at most.
    static constexpr size_t kMaxBatch = 256;
    X11Connection(platform::Runtime& runtime, xcb_connection_t* c, int screenNumber);
    void readEvents();
    void dispatch(const xcb_generic_event_t& ev);

    platform::Runtime& runtime_;
    xcb_connection_t* conn_;
    int screenNumber_;
    xcb_screen_t* screen_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    std::mutex atomMutex_;
    std::map<std::string, xcb_atom_t> atoms_;
    std::map<int, EventHandler> handlers_;
    int nextHandler_ = 1;
    std::mutex watcherMutex_;
    std::map<int, EventWatcher> watchers_;
    int nextWatcher_ = 1;
    std::function<void()> onBroken_;
    std::atomic<bool> broken_{false};
    std::atomic<bool> closing_{false};
    std::atomic<xcb_timestamp_t> lastTimestamp_{XCB_CURRENT_TIME};
    std::thread reader_;
    std::mutex logMutex_;
    std::shared_ptr<platform::LogSink> log_;
};

} // namespace ovrik::x11
