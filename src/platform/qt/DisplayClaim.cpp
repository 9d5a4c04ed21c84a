/*
 * Keeps one instance per user on an X display through a selection. connect() opens an xcb
 * connection, makes a hidden window and interns the atoms. take() writes this start's record on
 * that window and gets the server's time from a property change. Under a server grab it claims the
 * selection only when no one owns it, or when the window to be replaced does; otherwise it reads
 * the owner's record. A start that lost can knock() on the holder's window. The holder, after
 * watch(), reads its connection from Qt's loop in handleEvents().
 */
#include "platform/qt/DisplayClaim.h"

#include <QSocketNotifier>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace ovrik::qt {

namespace {

// xcb hands out replies and events as malloc'd memory, which must be released with free(); this
// deleter does that for a unique_ptr.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// How long the display may take to stamp a property change: it answers in a moment unless it is
// stuck.
constexpr auto kServerTimePatience = std::chrono::seconds(5);
// The owner may end between the look and the reading of its window: looked at again, a few times.
constexpr int kTakeRounds = 5;
// Enough for any path the file system takes.
constexpr uint32_t kSocketPropertyLongs = 1024;

// Blocks for the reply. A failed request gives a null reply and XCB_ATOM_NONE (0), which connect()
// tests for.
xcb_atom_t intern(xcb_connection_t* connection, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Blocks for the reply. The result is XCB_WINDOW_NONE both when nobody owns the selection and when
// the request failed.
xcb_window_t ownerOf(xcb_connection_t* connection, xcb_atom_t selection) {
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

} // namespace

// For example, uid 1000 gives _OVRIK_INSTANCE_U1000, so each user on a display has a claim of
// their own.
std::string DisplayClaim::selectionName(uid_t uid) {
    return "_OVRIK_INSTANCE_U" + std::to_string(uid);
}

std::unique_ptr<DisplayClaim> DisplayClaim::connect(const std::string& display, uid_t uid,
                                                    std::string& problem) {
    int screenNumber = 0;
    // An empty name passes null, so xcb reads DISPLAY; screenNumber receives the screen that the
    // name selects.
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect returns a connection object even when it fails, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        problem = "cannot open the X display \"" + display + "\"";
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the chosen screen but stops at the last one. With 2 screens and number 3, rem goes
    // from 2 to 1 and screen 1 is used, so data never runs past the end.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    // Never mapped: no window manager or task list sees it. Its own property changes give the
    // server's time, which a selection is taken at.
    const xcb_window_t window = xcb_generate_id(connection);
    // Values go in the order of their mask bits: override-redirect on, then the event mask.
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    std::unique_ptr<DisplayClaim> claim(new DisplayClaim(connection, window, uid));
    // Each intern waits for its reply in turn; an atom of 0 means the server did not answer.
    claim->selection_ = intern(connection, selectionName(uid));
    claim->pidAtom_ = intern(connection, "_NET_WM_PID");
    claim->socketAtom_ = intern(connection, "_OVRIK_INSTANCE_SOCKET");
    claim->knockAtom_ = intern(connection, "_OVRIK_INSTANCE_KNOCK");
    if (xcb_connection_has_error(connection) || !claim->selection_ || !claim->pidAtom_ ||
        !claim->socketAtom_ || !claim->knockAtom_) {
        problem = "cannot open the X display \"" + display + "\": it does not answer";
        // Returning drops the claim, whose destructor disconnects, so the connection is not freed
        // here.
        return nullptr;
    }
    return claim;
}

DisplayClaim::DisplayClaim(xcb_connection_t* connection, uint32_t window, uid_t uid)
    : connection_(connection), window_(window), uid_(uid) {}

DisplayClaim::~DisplayClaim() {
    // The notifier watches the connection's descriptor, so it goes before the connection is
    // closed.
    stopWatching();
    // The server lets the selection go with the connection.
    xcb_disconnect(connection_);
}

// Waits up to five seconds for the notify of this window's socket property, which take() causes.
// The event's time is the server's time of that change. Every other event read meanwhile is
// discarded.
bool DisplayClaim::serverTime(uint32_t& time) {
    const auto deadline = std::chrono::steady_clock::now() + kServerTimePatience;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            Reply<xcb_generic_event_t> owned(event);
            // The top bit marks an event sent by another client; it is masked off so that such
            // events match on type too.
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == window_ && notify->atom == socketAtom_) {
                time = notify->time;
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Tested after the queue is drained, so an event that has already arrived still counts at
        // the deadline.
        if (xcb_connection_has_error(connection_) || left.count() <= 0)
            return false;
        // The result of poll is not needed: either way the loop reads events and tests the time
        // again, and left shrinks each round.
        pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()));
    }
}

// All three requests go out before any reply is awaited, which costs one round trip instead of
// three.
DisplayClaim::Running DisplayClaim::readRecord(uint32_t window) {
    const auto pidCookie = xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1);
    const auto hostCookie =
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 0, 64);
    const auto socketCookie =
        xcb_get_property(connection_, 0, window, socketAtom_, XCB_ATOM_STRING, 0, kSocketPropertyLongs);
    Running record;
    Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(connection_, pidCookie, nullptr));
    // Only a single 32-bit value is used. pid stays empty when the property is missing, in another
    // format, 0, or too large for int.
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4) {
        const uint32_t value = *static_cast<const uint32_t*>(xcb_get_property_value(pid.get()));
        if (value > 0 && value <= static_cast<uint32_t>(std::numeric_limits<int>::max()))
            record.pid = static_cast<int>(value);
    }
    auto text = [this](xcb_get_property_cookie_t cookie) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
        // A non-zero bytes_after means the value was longer than asked for (64 or 1024 units of 32
        // bits, that is 256 or 4096 bytes). Such a cut text is treated as absent, as a missing
        // property is.
        if (!reply || reply->format != 8 || reply->bytes_after != 0)
            return std::string();
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    };
    record.host = text(hostCookie);
    record.socket = text(socketCookie);
    return record;
}

// Each round rewrites the record and gets a fresh server time. A round ends taken, held or failed,
// or tries again when the selection has no owner after the attempt.
DisplayClaim::Outcome DisplayClaim::take(const Running& self, bool replaceHolder) {
    problem_.clear();
    // Only the holder that the previous take() found may be replaced; if the owner has changed
    // since then, it is left alone.
    const xcb_window_t replaced = replaceHolder ? holderWindow_ : xcb_window_t{XCB_WINDOW_NONE};
    for (int round = 0; round < kTakeRounds; ++round) {
        // The record first, so that whoever finds this window holding the claim can read it.
        if (self.socket.empty())
            xcb_delete_property(connection_, window_, socketAtom_);
        else
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, socketAtom_, XCB_ATOM_STRING, 8,
                                static_cast<uint32_t>(self.socket.size()), self.socket.data());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLIENT_MACHINE,
                            XCB_ATOM_STRING, 8, static_cast<uint32_t>(self.host.size()), self.host.data());
        if (self.pid) {
            const uint32_t pid = static_cast<uint32_t>(*self.pid);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, pidAtom_, XCB_ATOM_CARDINAL, 32,
                                1, &pid);
        } else {
            xcb_delete_property(connection_, window_, pidAtom_);
        }
        // Nothing appended: the change is stamped with the server's time all the same.
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, socketAtom_, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        // Sends the changes before waiting, so the property notify can arrive.
        xcb_flush(connection_);
        uint32_t time = 0;
        if (!serverTime(time)) {
            problem_ = "the X display does not answer";
            return Outcome::failed;
        }
        // Looked at and taken with no other client's request in between.
        xcb_grab_server(connection_);
        const xcb_window_t before = ownerOf(connection_, selection_);
        // The selection is set only when it is free or held by the window to be replaced; any
        // other owner is read below.
        if (before == XCB_WINDOW_NONE || (replaced != XCB_WINDOW_NONE && before == replaced))
            xcb_set_selection_owner(connection_, window_, selection_, time);
        // Asked again rather than assumed: setting the owner has no reply, and X ignores a set
        // whose time is earlier than the selection's last change.
        const xcb_window_t owner = ownerOf(connection_, selection_);
        Running record;
        // Read while the server is still grabbed, so the record belongs to the owner just seen.
        if (owner != XCB_WINDOW_NONE && owner != window_)
            record = readRecord(owner);
        // Every path out of the round passes here after the grab, and the flush sends the ungrab
        // at once.
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
        if (xcb_connection_has_error(connection_)) {
            problem_ = "lost the connection to the X display";
            return Outcome::failed;
        }
        if (owner == window_)
            return Outcome::taken;
        if (owner != XCB_WINDOW_NONE) {
            // holderStillHolds(), knock() and a later take(self, true) all go by this window.
            holderWindow_ = owner;
            holder_ = std::move(record);
            return Outcome::held;
        }
        // Nobody holds it, yet the take did not hold: a change stamped later than this time.
        // Again, with a newer time.
    }
    // Reached after kTakeRounds rounds that each found no owner.
    problem_ = "the X display does not let this start hold its instance claim " + selectionName(uid_);
    return Outcome::failed;
}

bool DisplayClaim::holderStillHolds() {
    // A broken connection or a failed request counts as still held; false means the server named
    // another owner or none.
    if (xcb_connection_has_error(connection_))
        return true;
    Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    return !reply || reply->owner == holderWindow_;
}

void DisplayClaim::knock() {
    // Does nothing until a take() has found a holder.
    if (holderWindow_ == XCB_WINDOW_NONE)
        return;
    // Nothing appended: the change alone is noticed. A holder gone meanwhile makes an error that
    // no one waits for.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, holderWindow_, knockAtom_, XCB_ATOM_INTEGER, 32, 0,
                        nullptr);
    xcb_flush(connection_);
}

// The slot captures this, so the notifier must go before the object; stopWatching() and the
// destructor see to that.
void DisplayClaim::watch(std::shared_ptr<platform::LogSink> log, std::string displayText,
                         std::function<void()> onKnock) {
    log_ = std::move(log);
    displayText_ = std::move(displayText);
    onKnock_ = std::move(onKnock);
    notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { handleEvents(); });
    // What came while the claim was taken is read now: the notifier only says what comes next.
    handleEvents();
}

void DisplayClaim::stopWatching() {
    notifier_.reset();
    // A knock that is read after this point no longer runs a callback.
    onKnock_ = nullptr;
}

// Drains every queued event, and reacts only to selection requests, selection clears and property
// notifies.
void DisplayClaim::handleEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        Reply<xcb_generic_event_t> owned(event);
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            // It holds no data: every conversion is refused, so that no requester waits.
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            // A SelectionNotify with property None tells the requestor that its conversion failed.
            xcb_selection_notify_event_t refusal{};
            refusal.response_type = XCB_SELECTION_NOTIFY;
            refusal.time = request->time;
            refusal.requestor = request->requestor;
            refusal.selection = request->selection;
            refusal.target = request->target;
            refusal.property = XCB_ATOM_NONE;
            // Every sent event is exactly 32 bytes. With no event mask, X delivers it to the
            // client that made the requestor window.
            char sent[32] = {};
            std::memcpy(sent, &refusal, sizeof refusal);
            xcb_send_event(connection_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, sent);
            xcb_flush(connection_);
            break;
        }
        case XCB_SELECTION_CLEAR: {
            const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
            // lostSaid_ keeps this to one log line, however many clears arrive.
            if (clear->selection == selection_ && !lostSaid_) {
                lostSaid_ = true;
                log(platform::LogLevel::Error, "another program took the instance claim " +
                                                   selectionName(uid_) + " of display " + displayText_ +
                                                   " from this instance; a later start may run beside it");
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            // Only the knock atom on this window runs the callback. The socket property also
            // notifies here, but it is ignored.
            if (notify->window == window_ && notify->atom == knockAtom_ && onKnock_)
                onKnock_();
            break;
        }
        default:
            break;
        }
    }
    if (xcb_connection_has_error(connection_)) {
        // Not watched any more: the socket stays readable and would wake the loop for ever.
        if (notifier_)
            notifier_->setEnabled(false);
        // goneSaid_ logs the lost connection only once.
        if (!goneSaid_) {
            goneSaid_ = true;
            log(platform::LogLevel::Error,
                "lost the connection to the X display " + displayText_ + " that holds the instance claim");
        }
    }
}

void DisplayClaim::log(platform::LogLevel level, const std::string& message) {
    // log_ is set only by watch(), so before watch() nothing is logged.
    if (log_)
        log_->write({"com.fennmoor.ovrik", "app", level, message});
}

} // namespace ovrik::qt
