#include "platform/x11/X11WindowTable.h"

#include "platform/x11/PropertyReply.h"
#include "platform/x11/X11Ewmh.h"
#include "platform/x11/X11Monitors.h"

#include <algorithm>
#include <malloc.h>
#include <set>

namespace ovrik::x11 {

namespace {

constexpr uint32_t kClientMask =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;

// A request whose failure (the window went meanwhile) nobody needs to hear of.
void quietly(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_discard_reply(c, cookie.sequence);
}

// The window a structure event is about, when it reached us through that window's own
// subscription; none otherwise.
xcb_window_t structureSubject(const xcb_generic_event_t& ev) {
    switch (ev.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
        auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(ev);
        return e.event == e.window ? e.window : xcb_window_t(XCB_WINDOW_NONE);
    }
    case XCB_REPARENT_NOTIFY: {
        auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(ev);
        return e.event == e.window ? e.window : xcb_window_t(XCB_WINDOW_NONE);
    }
    case XCB_MAP_NOTIFY: {
        auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(ev);
        return e.event == e.window ? e.window : xcb_window_t(XCB_WINDOW_NONE);
    }
    case XCB_UNMAP_NOTIFY: {
        auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(ev);
        return e.event == e.window ? e.window : xcb_window_t(XCB_WINDOW_NONE);
    }
    case XCB_GRAVITY_NOTIFY: {
        auto& e = reinterpret_cast<const xcb_gravity_notify_event_t&>(ev);
        return e.event == e.window ? e.window : xcb_window_t(XCB_WINDOW_NONE);
    }
    case XCB_CIRCULATE_NOTIFY: {
        auto& e = reinterpret_cast<const xcb_circulate_notify_event_t&>(ev);
        return e.event == e.window ? e.window : xcb_window_t(XCB_WINDOW_NONE);
    }
    default:
        return XCB_WINDOW_NONE;
    }
}

} // namespace

const std::shared_ptr<const WindowFacts>& X11WindowTable::Clients::shared(xcb_window_t window) const {
    static const std::shared_ptr<const WindowFacts> none;
    auto it = std::lower_bound(byWindow.begin(), byWindow.end(), window,
                               [](const auto& entry, xcb_window_t w) { return entry.first < w; });
    return it == byWindow.end() || it->first != window ? none : it->second;
}

const WindowFacts* X11WindowTable::Clients::find(xcb_window_t window) const {
    return shared(window).get();
}

std::optional<platform::Rect> X11WindowTable::Clients::globalFrame(const WindowFacts& facts) const {
    if (!facts.frame)
        return std::nullopt;
    platform::Rect r = *facts.frame;
    r.x -= origin.x;
    r.y -= origin.y;
    return r;
}

std::optional<xcb_window_t> X11WindowTable::focusTakenBy(const xcb_generic_event_t& ev) {
    if ((ev.response_type & 0x7f) != XCB_FOCUS_IN)
        return std::nullopt;
    auto& f = reinterpret_cast<const xcb_focus_in_event_t&>(ev);
    // A grab moves the keyboard for a while without moving the focus; focus moved while a grab
    // lasts (WhileGrabbed) is real.
    if (f.mode == XCB_NOTIFY_MODE_GRAB || f.mode == XCB_NOTIFY_MODE_UNGRAB)
        return std::nullopt;
    // Pointer: the focus is PointerRoot and the pointer is in this window. Virtual and
    // nonlinear-virtual: the focus went to one of the client's own windows, so it is the client's.
    if (f.detail == XCB_NOTIFY_DETAIL_POINTER || f.detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
        f.detail == XCB_NOTIFY_DETAIL_NONE)
        return std::nullopt;
    return f.event;
}

std::shared_ptr<X11WindowTable> X11WindowTable::create(std::shared_ptr<X11Connection> conn,
                                                       std::shared_ptr<X11Applications> apps) {
    std::shared_ptr<X11WindowTable> table(new X11WindowTable(std::move(conn), std::move(apps)));
    table->start();
    return table;
}

X11WindowTable::X11WindowTable(std::shared_ptr<X11Connection> conn, std::shared_ptr<X11Applications> apps)
    : conn_(std::move(conn)), apps_(std::move(apps)), published_(std::make_shared<Clients>()) {}

X11WindowTable::~X11WindowTable() {
    // After this returns the reader no longer calls into this object.
    conn_->removeEventWatcher(watcherId_);
    if (syncWindow_ != XCB_WINDOW_NONE && !conn_->isBroken()) {
        xcb_destroy_window(conn_->xcb(), syncWindow_);
        conn_->flush();
    }
}

void X11WindowTable::start() {
    if (conn_->isBroken())
        return;
    syncAtom_ = conn_->atom("_OVRIK_WINDOW_TABLE_SYNC");
    // An unmapped window of our own, where the readings' own events come from.
    syncWindow_ = xcb_generate_id(conn_->xcb());
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE}; // override-redirect, event mask
    xcb_create_window(conn_->xcb(), XCB_COPY_FROM_PARENT, syncWindow_, conn_->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // The watcher holds no reference: the destructor removes it before anything here goes.
    watcherId_ = conn_->addEventWatcher([this](const xcb_generic_event_t& ev) { return watch(ev); });
    // The other backends hear of the client list and the active window changing on the root.
    conn_->selectInput(conn_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    clients();
}

bool X11WindowTable::watchesProperty(xcb_atom_t atom) const {
    auto* e = conn_->ewmh();
    return atom == e->_NET_WM_NAME || atom == XCB_ATOM_WM_NAME || atom == e->_NET_WM_STATE ||
           atom == e->_NET_WM_DESKTOP || atom == XCB_ATOM_WM_CLASS || atom == e->_NET_WM_PID ||
           atom == e->_NET_WM_WINDOW_TYPE || atom == XCB_ATOM_WM_TRANSIENT_FOR ||
           atom == e->_NET_FRAME_EXTENTS;
}

bool X11WindowTable::watch(const xcb_generic_event_t& ev) {
    const uint8_t type = ev.response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(ev);
        if (p.window == syncWindow_) {
            {
                std::lock_guard lock(stateMutex_);
                ++syncsSeen_;
            }
            syncSeen_.notify_all();
            return true;
        }
        if (watchesProperty(p.atom)) {
            std::lock_guard lock(stateMutex_);
            if (auto it = windows_.find(p.window); it != windows_.end()) {
                it->second.changed = true;
                ++told_;
            }
        }
        return false; // the observers hear of titles and states too
    }
    if (type == XCB_DESTROY_NOTIFY) {
        auto& d = reinterpret_cast<const xcb_destroy_notify_event_t&>(ev);
        if (d.event != d.window)
            return false;
        std::lock_guard lock(stateMutex_);
        if (!windows_.erase(d.window))
            return false;
        ++told_;
        return true;
    }
    const xcb_window_t subject = structureSubject(ev);
    if (subject == XCB_WINDOW_NONE)
        return false;
    std::lock_guard lock(stateMutex_);
    auto it = windows_.find(subject);
    if (it == windows_.end())
        return false;
    // Moved, resized or reparented: its frame is read again. Being mapped or unmapped changes
    // nothing that is kept (desktops and minimizing say so in properties).
    if (type == XCB_CONFIGURE_NOTIFY || type == XCB_REPARENT_NOTIFY || type == XCB_GRAVITY_NOTIFY) {
        it->second.changed = true;
        ++told_;
    }
    return true;
}

bool X11WindowTable::awaitSync(uint64_t ticket) {
    const auto deadline = std::chrono::steady_clock::now() + kSyncTimeout;
    std::unique_lock lock(stateMutex_);
    while (syncsSeen_ < ticket) {
        if (conn_->isBroken() || std::chrono::steady_clock::now() >= deadline)
            return false;
        // In slices, so that a connection closed meanwhile is noticed.
        syncSeen_.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

namespace {
// The innermost hold of this thread, of whichever table.
thread_local X11WindowTable::Hold* innermostHold = nullptr;
} // namespace

X11WindowTable::Hold::Hold(X11WindowTable* table, std::shared_ptr<const Clients> reading)
    : table_(table), outer_(innermostHold), clients_(std::move(reading)) {
    innermostHold = this;
}

X11WindowTable::Hold::~Hold() {
    innermostHold = outer_;
}

X11WindowTable::Hold* X11WindowTable::heldHere() {
    Hold* outermost = nullptr;
    for (Hold* h = innermostHold; h; h = h->outer_)
        if (h->table_ == this)
            outermost = h;
    return outermost;
}

std::unique_ptr<X11WindowTable::Hold> X11WindowTable::hold(std::shared_ptr<const Clients> reading) {
    return std::unique_ptr<Hold>(new Hold(this, std::move(reading)));
}

bool X11WindowTable::firstActivationInHold(xcb_window_t window) {
    Hold* held = heldHere();
    if (!held)
        return true;
    if (std::find(held->activated_.begin(), held->activated_.end(), window) != held->activated_.end())
        return false;
    held->activated_.push_back(window);
    return true;
}

std::shared_ptr<const X11WindowTable::Clients> X11WindowTable::clients() {
    Hold* held = heldHere();
    if (!held)
        return read();
    if (!held->clients_)
        held->clients_ = read();
    return held->clients_;
}

std::shared_ptr<const X11WindowTable::Clients> X11WindowTable::heldClients() {
    return heldHere() ? clients() : nullptr;
}

std::shared_ptr<const X11WindowTable::Clients> X11WindowTable::read() {
    if (conn_->isBroken())
        return std::make_shared<Clients>();
    std::lock_guard reading(readMutex_);
    readingCount_.fetch_add(1, std::memory_order_relaxed);
    auto* x = conn_->xcb();
    auto* e = conn_->ewmh();
    const xcb_window_t root = conn_->root();
    const uint64_t applicationsReading = apps_->beginReading();

    // One flight: our event first, then the root's state, read after every event before it.
    const uint64_t ticket = ++syncsSent_;
    const auto stamp = static_cast<uint32_t>(ticket);
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, syncWindow_, syncAtom_, XCB_ATOM_CARDINAL, 32, 1, &stamp);
    auto rootProperty = [&](xcb_atom_t atom, xcb_atom_t type, uint32_t length) {
        return xcb_get_property(x, 0, root, atom, type, 0, length);
    };
    auto listCookie = ewmh::requestClientList(*conn_, ewmh::ClientListKind::mapping);
    auto stackCookie = ewmh::requestClientList(*conn_, ewmh::ClientListKind::stacking);
    auto activeCookie = rootProperty(e->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1);
    auto currentCookie = rootProperty(e->_NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 1);
    auto countCookie = rootProperty(e->_NET_NUMBER_OF_DESKTOPS, XCB_ATOM_CARDINAL, 1);
    auto focusCookie = xcb_get_input_focus(x);
    auto monitorsCookie = requestGlobalOrigin(*conn_);
    conn_->flush();
    ewmh::ClientList listedValue = ewmh::boundedClientList(*conn_, ewmh::ClientListKind::mapping,
                                                           xcb_get_property_reply(x, listCookie, nullptr));
    ewmh::ClientList stackingValue = ewmh::boundedClientList(*conn_, ewmh::ClientListKind::stacking,
                                                             xcb_get_property_reply(x, stackCookie, nullptr));
    const std::vector<xcb_window_t>& listed = listedValue.windows;
    const std::vector<xcb_window_t>& stacking = stackingValue.windows;
    const auto activeValue = PropertyReply(xcb_get_property_reply(x, activeCookie, nullptr)).cardinals();
    const auto currentValue = PropertyReply(xcb_get_property_reply(x, currentCookie, nullptr)).cardinals();
    const auto countValue = PropertyReply(xcb_get_property_reply(x, countCookie, nullptr)).cardinals();
    auto focusValue = xcbReply(xcb_get_input_focus_reply(x, focusCookie, nullptr));
    const platform::Point origin = globalOrigin(*conn_, monitorsCookie);
    // Our event came before those replies; the reader is about to pass it, if it has not yet.
    const bool heard = awaitSync(ticket);
    if (conn_->isBroken())
        return std::make_shared<Clients>();

    auto next = std::make_shared<Clients>();
    next->active = activeValue.empty() || activeValue[0] == XCB_WINDOW_NONE
                       ? std::nullopt
                       : std::optional<xcb_window_t>(activeValue[0]);
    if (focusValue && focusValue->focus != XCB_WINDOW_NONE &&
        focusValue->focus != XCB_INPUT_FOCUS_POINTER_ROOT)
        next->focus = focusValue->focus;
    next->currentDesktop = currentValue.empty() ? 0 : currentValue[0];
    next->desktops = ewmh::boundedDesktopCount(*conn_, countValue);
    next->origin = origin;

    // Nothing told since the last reading and the same list: the windows are as they were.
    bool quiet;
    std::vector<xcb_window_t> fresh, dropped, reread;
    {
        std::lock_guard lock(stateMutex_);
        quiet = heard && listed == listed_ && told_ == toldBefore_;
        // Another list: an id found to be no window may be one now.
        if (listed != listed_)
            absent_.clear();
        if (!quiet) {
            toldBefore_ = told_;
            const std::set<xcb_window_t> listedSet(listed.begin(), listed.end());
            for (auto it = windows_.begin(); it != windows_.end();) {
                if (listedSet.count(it->first)) {
                    ++it;
                    continue;
                }
                dropped.push_back(it->first);
                it = windows_.erase(it);
            }
            for (xcb_window_t w : listed) {
                // An id no window has is asked about once while the list stands, not with every
                // reading: a list of made-up ids would otherwise cost requests for each of them
                // whenever any window changed.
                if (absent_.contains(w))
                    continue;
                auto [it, added] = windows_.try_emplace(w);
                if (added)
                    fresh.push_back(w);
                else if (it->second.changed || !it->second.facts || !heard)
                    reread.push_back(w);
                it->second.changed = false;
            }
        }
    }
    if (!quiet) {
        // Subscribed before read, in the same flight; a window no longer listed is let be.
        for (xcb_window_t w : fresh)
            quietly(x, xcb_change_window_attributes_checked(x, w, XCB_CW_EVENT_MASK, &kClientMask));
        const uint32_t none = 0;
        for (xcb_window_t w : dropped)
            quietly(x, xcb_change_window_attributes_checked(x, w, XCB_CW_EVENT_MASK, &none));
        std::vector<xcb_window_t> toRead = fresh;
        toRead.insert(toRead.end(), reread.begin(), reread.end());
        std::vector<WindowFacts> found = probeWindows(*conn_, toRead);
        conn_->flush();
        apps_->assign(found, applicationsReading, false);
        apps_->retainListed(listed, applicationsReading);

        std::lock_guard lock(stateMutex_);
        for (WindowFacts& f : found) {
            auto it = windows_.find(f.window);
            if (it == windows_.end())
                continue; // destroyed since it was read
            if (!f.exists) {
                windows_.erase(it);
                absent_.insert(f.window);
            } else
                it->second.facts = std::make_shared<const WindowFacts>(std::move(f));
        }
        // The windows as they are now, in the list's order (a window destroyed meanwhile has left
        // the table, if not yet the list).
        for (xcb_window_t w : listed)
            if (auto it = windows_.find(w); it != windows_.end() && it->second.facts)
                next->mappingOrder.push_back(it->second.facts);
    }
    const bool sameRoot =
        stacking == stacked_ && next->active == published_->active && next->focus == published_->focus &&
        next->currentDesktop == published_->currentDesktop && next->desktops == published_->desktops &&
        next->origin.x == published_->origin.x && next->origin.y == published_->origin.y;
    // The windows are as they were: the last reading serves, without copying its lists.
    if (quiet && sameRoot)
        return published_;
    if (quiet)
        next->mappingOrder = published_->mappingOrder;
    listed_ = listed;
    giveBackMemory(listedValue.cut || stackingValue.cut);
    if (sameRoot && next->mappingOrder == published_->mappingOrder)
        return published_;

    for (const auto& f : next->mappingOrder)
        next->byWindow.emplace_back(f->window, f);
    std::sort(next->byWindow.begin(), next->byWindow.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Front to back; what the manager has not stacked yet goes behind, in mapping order.
    std::set<xcb_window_t> placed;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        if (const WindowFacts* f = next->find(*it); f && placed.insert(*it).second)
            next->frontToBack.push_back(next->shared(*it));
    for (const auto& f : next->mappingOrder)
        if (placed.insert(f->window).second)
            next->frontToBack.push_back(f);
    stacked_ = stacking;
    published_ = next;
    return published_;
}

void X11WindowTable::giveBackMemory(bool listsCut) {
    // What a long list made grow is handed back once the lists are sound again: the lists kept
    // between readings, the ids found absent, and the heap the reading's requests and replies
    // took, which the allocator otherwise keeps for a list that may never come back.
    if (listsCut || !listsWereCut_) {
        listsWereCut_ = listsWereCut_ || listsCut;
        return;
    }
    listsWereCut_ = false;
    listed_.shrink_to_fit();
    stacked_.shrink_to_fit();
    {
        std::lock_guard lock(stateMutex_);
        decltype(absent_)().swap(absent_);
    }
    ::malloc_trim(0);
}

std::vector<WindowFacts> X11WindowTable::facts(const Clients& clients,
                                               const std::vector<xcb_window_t>& windows) {
    std::vector<WindowFacts> out;
    out.reserve(windows.size());
    std::vector<xcb_window_t> others;
    for (xcb_window_t w : windows) {
        if (const WindowFacts* f = clients.find(w)) {
            out.push_back(*f);
        } else {
            WindowFacts unknown;
            unknown.window = w;
            out.push_back(std::move(unknown));
            others.push_back(w);
        }
    }
    if (others.empty() || conn_->isBroken())
        return out;
    std::vector<WindowFacts> found;
    {
        std::lock_guard reading(readMutex_);
        const uint64_t applicationsReading = apps_->beginReading();
        found = probeWindows(*conn_, others);
        apps_->assign(found, applicationsReading, false);
    }
    std::map<xcb_window_t, WindowFacts*> byWindow;
    for (auto& f : found)
        byWindow.emplace(f.window, &f);
    for (auto& f : out)
        if (auto it = byWindow.find(f.window); it != byWindow.end() && !clients.find(f.window))
            f = *it->second;
    return out;
}

} // namespace ovrik::x11
