/*
 * Tracks whether the X screen's system tray exists and reports changes to one callback. start runs
 * once, on the first call to available or watch: it finds the screen's tray selection, asks once
 * for its owner and installs a native event filter. From then on only the filter updates owner_,
 * through set. A MANAGER message names a new owner, which follow subscribes to, and that window's
 * DestroyNotify clears it. Without a toolkit XCB connection, or when an atom cannot be interned,
 * no filter is installed and the tray reads as absent.
 */
#include "platform/qt/gui/QtTrayPresence.h"

#include "platform/qt/ToolkitConnection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ovrik::qt {

namespace {

// XCB replies are malloc'd, so this deleter lets each reply sit in a unique_ptr.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Blocks for the intern reply; a failed request gives no reply and reads as XCB_ATOM_NONE.
uint32_t atom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : static_cast<uint32_t>(XCB_ATOM_NONE);
}

} // namespace

QtTrayPresence::QtTrayPresence() = default;

void QtTrayPresence::start() {
    if (started_)
        return;
    started_ = true;
    // started_ is already set, so a missing connection is not retried on later calls.
    connection_ = toolkitXcbConnection();
    if (!connection_)
        return;
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // With no display string, xcb_parse_display reads DISPLAY: ":0.1" gives screen 1 and the
    // selection _NET_SYSTEM_TRAY_S1. A failed parse falls back to screen 0.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    // Both intern requests go out before either reply is read, so the wait is one round trip; 7 is
    // the length of MANAGER.
    const auto managerCookie = xcb_intern_atom(connection_, 0, 7, "MANAGER");
    const auto selectionCookie =
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(selection.size()), selection.c_str());
    managerAtom_ = atom(connection_, managerCookie);
    selectionAtom_ = atom(connection_, selectionCookie);
    if (managerAtom_ == XCB_ATOM_NONE || selectionAtom_ == XCB_ATOM_NONE)
        return;
    Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selectionAtom_), nullptr));
    // With no owner yet, owner_ stays 0 until a MANAGER message names one.
    if (reply && reply->owner != XCB_WINDOW_NONE)
        follow(reply->owner);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

QtTrayPresence::~QtTrayPresence() {
    // The filter was installed only when both atoms were interned, so the same test decides its
    // removal.
    if (auto* app = QCoreApplication::instance(); app && managerAtom_ && selectionAtom_)
        app->removeNativeEventFilter(this);
}

bool QtTrayPresence::available() {
    start();
    return owner_ != 0;
}

void QtTrayPresence::watch(std::function<void(bool)> changed) {
    start();
    // Replaces any earlier callback, which then hears nothing more; it is told only of later
    // changes, not the current state.
    changed_ = std::move(changed);
}

void QtTrayPresence::follow(uint32_t owner) {
    owner_ = owner;
    // The toolkit asks for the same on the tray's window once it docks an icon there. A window
    // already gone answers with an error, which is of no interest: its destruction was missed,
    // but so was its tray.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const auto cookie = xcb_change_window_attributes_checked(connection_, owner, XCB_CW_EVENT_MASK, &mask);
    // Discarding the checked request's reply drops its error, if any, so it never arrives as an
    // event.
    xcb_discard_reply(connection_, cookie.sequence);
    xcb_flush(connection_);
}

void QtTrayPresence::set(uint32_t owner) {
    // changed_ fires only when availability flips. A new owner replacing a live one is followed
    // but not reported.
    const bool was = owner_ != 0;
    if (owner)
        follow(owner);
    else
        owner_ = 0;
    if (was != (owner_ != 0) && changed_)
        changed_(owner_ != 0);
}

bool QtTrayPresence::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Bit 0x80 marks events sent by another client, as a tray's MANAGER announcement is, so it is
    // masked off before the type test.
    switch (event->response_type & ~0x80) {
    case XCB_CLIENT_MESSAGE: {
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // MANAGER: timestamp, selection, the selection's new owner.
        if (m->format == 32 && m->type == managerAtom_ && m->data.data32[1] == selectionAtom_ &&
            m->data.data32[2] != XCB_WINDOW_NONE)
            set(m->data.data32[2]);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        // The destruction of any other window is ignored, including an owner that has already been
        // replaced.
        if (owner_ && d->window == owner_)
            set(0);
        break;
    }
    default:
        break;
    }
    // The toolkit hears the same events: its tray icon docks by itself.
    return false;
}

} // namespace ovrik::qt
