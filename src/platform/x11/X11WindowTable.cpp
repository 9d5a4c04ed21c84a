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
    wmStateAtom_ = conn_->atom("WM_STATE");
    // An unmapped window of our own, where the readings' own events come from.
    syncWindow_ = xcb_generate_id(conn_->xcb());
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE}; // override-redirect, event mask
    xcb_create_window(conn_->xcb(), XCB_COPY_FROM_PARENT, syncWindow_, conn_->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // The watcher holds no reference: the destructor removes it before anything here goes.
    watcherId_ = conn_->addEventWatcher([this](const xcb_generic_event_t& ev) { return watch(ev); });
    idMask_ = xcb_get_setup(conn_->xcb())->resource_id_mask;
    // The other backends hear of the client list and the active window changing on the root; the
    // windows made on it tell which ids may have become windows.
    conn_->selectInput(conn_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    clients();
}

bool X11WindowTable::watchesProperty(xcb_atom_t atom) const {
    auto* e = conn_->ewmh();
    return atom == e->_NET_WM_NAME || atom == XCB_ATOM_WM_NAME || atom == e->_NET_WM_STATE ||
           atom == e->_NET_WM_DESKTOP || atom == XCB_ATOM_WM_CLASS || atom == e->_NET_WM_PID ||
           atom == e->_NET_WM_WINDOW_TYPE || atom == XCB_ATOM_WM_TRANSIENT_FOR ||
           atom == e->_NET_FRAME_EXTENTS || atom == wmStateAtom_;
}

void X11WindowTable::madeOnRoot(xcb_window_t window) {
    rootChanged_ = true;
    if (absent_.erase(window))
        ++told_;
    if (collecting_)
        made_.push_back(window);
}

bool X11WindowTable::watch(const xcb_generic_event_t& ev) {
    const uint8_t type = ev.response_type & 0x7f;
    // What happens to the root's children, which only this asked for.
    switch (type) {
    case XCB_CREATE_NOTIFY: {
        auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(ev);
        std::lock_guard lock(stateMutex_);
        madeOnRoot(e.window);
        return true;
    }
    case XCB_REPARENT_NOTIFY: {
        auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(ev);
        if (e.event != conn_->root())
            break;
        std::lock_guard lock(stateMutex_);
        if (e.parent == conn_->root())
            madeOnRoot(e.window);
        else
            rootChanged_ = true;
        return true;
    }
    case XCB_DESTROY_NOTIFY:
    case XCB_MAP_NOTIFY: {
        // Both start with the window the event went to, then the one it is about.
        auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(ev);
        if (e.event != conn_->root())
            break;
        std::lock_guard lock(stateMutex_);
        rootChanged_ = true;
        if (type == XCB_DESTROY_NOTIFY && windows_.erase(e.window))
            ++told_;
        return true;
    }
    case XCB_UNMAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t&>(ev).event == conn_->root())
            return true;
        break;
    default:
        break;
    }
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

ewmh::ClientList X11WindowTable::boundedList(ewmh::ClientListKind kind, xcb_get_property_reply_t* reply) {
    // A list rewritten with the same ids, as another client may do many times a second, is taken
    // as the last reading took it, without sorting its thousands of ids again.
    RawList& last = rawLists_[kind == ewmh::ClientListKind::mapping ? 0 : 1];
    if (reply && reply->format == 32) {
        const auto* ids = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        const size_t count = static_cast<size_t>(xcb_get_property_value_length(reply)) / 4;
        if (last.taken && last.after == reply->bytes_after && last.ids.size() == count &&
            std::equal(ids, ids + count, last.ids.begin())) {
            std::free(reply);
            return last.bounded;
        }
        last.ids.assign(ids, ids + count);
        last.after = reply->bytes_after;
        last.taken = true;
    } else {
        last.taken = false;
    }
    last.bounded = ewmh::boundedClientList(*conn_, kind, reply);
    return last.bounded;
}

bool X11WindowTable::isClient(const WindowFacts& f, uint32_t manager) const {
    if (!f.exists)
        return false;
    if (f.wmState == WmState::normal || f.wmState == WmState::iconic)
        return true;
    // Some managers (icewm, xfwm4) list a window some milliseconds before they write its state:
    // one they have already put in a frame of their own is theirs.
    return f.wmState == WmState::none && manager != 0 && f.parent != XCB_WINDOW_NONE &&
           f.parent != conn_->root() && ownerOf(f.parent) == manager && ownerOf(f.window) != manager;
}

void X11WindowTable::assignApplications(std::vector<WindowFacts>& found, uint64_t applicationsReading) {
    // Only clients belong to applications (and our own windows to us): a window another program
    // merely listed, named as a terminal is, is no terminal's.
    const uint32_t manager = manager_;
    std::vector<WindowFacts> placed;
    std::vector<size_t> from;
    for (size_t i = 0; i < found.size(); ++i) {
        found[i].app = 0;
        if (isClient(found[i], manager) || apps_->isOwnWindow(found[i].window)) {
            placed.push_back(found[i]);
            from.push_back(i);
        }
    }
    apps_->assign(placed, applicationsReading, false);
    for (size_t i = 0; i < placed.size(); ++i)
        found[from[i]].app = placed[i].app;
}

void X11WindowTable::noteAbsent(const std::vector<xcb_window_t>& ids) {
    for (xcb_window_t w : ids) {
        windows_.erase(w);
        // A window of that id made since it was asked about is one now.
        if (std::find(made_.begin(), made_.end(), w) == made_.end())
            absent_.insert(w);
    }
}

void X11WindowTable::readWindows(const std::vector<xcb_window_t>& fresh,
                                 const std::vector<xcb_window_t>& again, uint64_t applicationsReading,
                                 uint64_t listedAt) {
    auto* x = conn_->xcb();
    std::vector<xcb_window_t> subscribed;
    {
        // In the table before they are subscribed to: a window destroyed from then on leaves it.
        std::lock_guard lock(stateMutex_);
        for (xcb_window_t w : fresh)
            if (auto [it, added] = windows_.try_emplace(w); added) {
                it->second.listedAt = listedAt;
                subscribed.push_back(w);
            }
    }
    // Subscribed before read, in the same flight.
    for (xcb_window_t w : subscribed)
        quietly(x, xcb_change_window_attributes_checked(x, w, XCB_CW_EVENT_MASK, &kClientMask));
    std::vector<xcb_window_t> toRead = again;
    toRead.insert(toRead.end(), subscribed.begin(), subscribed.end());
    std::vector<WindowFacts> found = probeWindows(*conn_, toRead);
    conn_->flush();
    assignApplications(found, applicationsReading);

    std::lock_guard lock(stateMutex_);
    std::vector<xcb_window_t> absent;
    for (const WindowFacts& f : found) {
        auto it = windows_.find(f.window);
        if (it == windows_.end())
            continue; // destroyed since it was read
        if (f.exists)
            it->second.facts = std::make_shared<const WindowFacts>(f);
        else
            absent.push_back(f.window);
    }
    noteAbsent(absent);
}

std::vector<xcb_window_t> X11WindowTable::searchScreen(uint32_t manager, xcb_window_t check,
                                                       const std::set<xcb_window_t>& clients) {
    {
        std::lock_guard lock(stateMutex_);
        if (searched_ && !rootChanged_)
            return *searched_;
        rootChanged_ = false;
    }
    auto* x = conn_->xcb();
    auto top = xcbReply(xcb_query_tree_reply(x, xcb_query_tree(x, conn_->root()), nullptr));
    if (!top)
        return {};
    // Bottom to top; the topmost are taken when there are more than a search asks about.
    const xcb_window_t* children = xcb_query_tree_children(top.get());
    const size_t count = static_cast<size_t>(xcb_query_tree_children_length(top.get()));
    struct Candidate {
        xcb_window_t window, parent;
    };
    std::vector<Candidate> level;
    for (size_t i = count > kMaxSearched ? count - kMaxSearched : 0; i < count; ++i)
        level.push_back({children[i], conn_->root()});
    std::vector<xcb_window_t> found;
    size_t asked = 0;
    for (int depth = 0; depth < kSearchDepth && !level.empty(); ++depth) {
        struct Asked {
            Candidate candidate;
            xcb_get_property_cookie_t state;
            xcb_query_tree_cookie_t tree;
        };
        std::vector<Asked> asks;
        for (const Candidate& c : level) {
            if (c.window == check || ownerOf(c.window) == ownerOf(syncWindow_))
                continue;
            if (clients.contains(c.window)) {
                found.push_back(c.window);
                continue;
            }
            asks.push_back({c, xcb_get_property(x, 0, c.window, wmStateAtom_, wmStateAtom_, 0, 2),
                            xcb_query_tree(x, c.window)});
        }
        asked += asks.size();
        std::vector<Candidate> next;
        for (const Asked& a : asks) {
            const PropertyReply state{xcb_get_property_reply(x, a.state, nullptr)};
            auto tree = xcbReply(xcb_query_tree_reply(x, a.tree, nullptr));
            if (!tree)
                continue; // gone meanwhile
            WindowFacts f;
            f.window = a.candidate.window;
            f.exists = true;
            f.wmState = wmStateOf(state);
            f.parent = a.candidate.parent;
            // The manager's own windows (icewm's task bar) are no clients unless it lists them.
            const bool managers = manager != 0 && ownerOf(f.window) == manager;
            if (!managers && isClient(f, manager)) {
                found.push_back(f.window);
                continue;
            }
            // A client is inside one of its manager's windows (its frame), never inside another
            // program's.
            if (manager != 0 && !managers)
                continue;
            const xcb_window_t* inner = xcb_query_tree_children(tree.get());
            for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i)
                if (asked + next.size() < kMaxSearched)
                    next.push_back({inner[i], f.window});
        }
        level = std::move(next);
    }
    std::lock_guard lock(stateMutex_);
    searched_ = found;
    return found;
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
    auto checkCookie = rootProperty(e->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 1);
    auto focusCookie = xcb_get_input_focus(x);
    auto monitorsCookie = requestGlobalOrigin(*conn_);
    conn_->flush();
    const ewmh::ClientList listedValue =
        boundedList(ewmh::ClientListKind::mapping, xcb_get_property_reply(x, listCookie, nullptr));
    const ewmh::ClientList stackingValue =
        boundedList(ewmh::ClientListKind::stacking, xcb_get_property_reply(x, stackCookie, nullptr));
    const std::vector<xcb_window_t>& stacking = stackingValue.windows;
    const auto activeValue = PropertyReply(xcb_get_property_reply(x, activeCookie, nullptr)).cardinals();
    const auto currentValue = PropertyReply(xcb_get_property_reply(x, currentCookie, nullptr)).cardinals();
    const auto countValue = PropertyReply(xcb_get_property_reply(x, countCookie, nullptr)).cardinals();
    const auto checkValue = PropertyReply(xcb_get_property_reply(x, checkCookie, nullptr)).cardinals();
    auto focusValue = xcbReply(xcb_get_input_focus_reply(x, focusCookie, nullptr));
    const platform::Point origin = globalOrigin(*conn_, monitorsCookie);
    // Our event came before those replies; the reader is about to pass it, if it has not yet.
    const bool heard = awaitSync(ticket);
    if (conn_->isBroken())
        return std::make_shared<Clients>();

    // The manager's check window is its own, never a client; its id tells the manager's others.
    const xcb_window_t check = checkValue.empty() ? xcb_window_t(XCB_WINDOW_NONE) : checkValue[0];
    const uint32_t manager = check == XCB_WINDOW_NONE ? 0 : ownerOf(check);
    manager_ = manager;
    // A list the manager could not have written is doubted: longer than any manager writes, or
    // naming what is no client. Our own windows on this connection are never clients, and are
    // not subscribed to (or let go of) as listed windows are: the readings' own events come from
    // one of them.
    bool doubted = listedValue.cut;
    std::vector<xcb_window_t> listed;
    listed.reserve(listedValue.windows.size());
    for (xcb_window_t w : listedValue.windows)
        if (w == check || ownerOf(w) == ownerOf(syncWindow_))
            doubted = true;
        else
            listed.push_back(w);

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
    {
        std::lock_guard lock(stateMutex_);
        quiet = heard && listed == listed_ && told_ == toldBefore_ && !(doubted_ && rootChanged_);
    }
    std::vector<xcb_window_t> unknown, again;
    if (!quiet) {
        std::lock_guard lock(stateMutex_);
        toldBefore_ = told_;
        collecting_ = true;
        made_.clear();
        for (xcb_window_t w : listed) {
            // An id found to be no window is asked about again only once a window of that id
            // is made: a list of made-up ids costs no requests for them with each reading.
            if (absent_.contains(w))
                continue;
            auto it = windows_.find(w);
            if (it == windows_.end()) {
                unknown.push_back(w);
                continue;
            }
            if (it->second.changed || !it->second.facts || !heard)
                again.push_back(w);
            it->second.changed = false;
            it->second.listedAt = ticket;
        }
        // The clients a doubted list left out, kept while they live, are kept up to date too.
        for (auto& [w, entry] : windows_)
            if (entry.listedAt != ticket && entry.facts && (entry.changed || !heard)) {
                again.push_back(w);
                entry.changed = false;
            }
    }
    if (!quiet) {
        // The ids no reading has placed: a few are read at once; many (the first reading, or a
        // list padded with made-up ids) are first asked whether they are managed windows.
        std::vector<xcb_window_t> fresh;
        size_t unasked = 0;
        // A list doubted before is asked about a few ids a reading, until it shows itself sound.
        const bool wary = doubted || doubted_;
        if (!wary && unknown.size() <= kReadAtOnce) {
            fresh = std::move(unknown);
        } else {
            size_t from = 0, batch = kAskFirst;
            while (from < unknown.size()) {
                const size_t n = std::min(unknown.size() - from, batch);
                batch *= 2;
                const std::vector<xcb_window_t> asked(unknown.begin() + long(from),
                                                      unknown.begin() + long(from + n));
                from += n;
                std::vector<xcb_window_t> absent;
                for (const WindowFacts& f : probeStates(*conn_, asked)) {
                    if (!f.exists) {
                        absent.push_back(f.window);
                        continue;
                    }
                    fresh.push_back(f.window);
                    // Read with its parent below: a window the manager is about to state is its.
                    doubted = doubted || f.wmState == WmState::withdrawn;
                }
                doubted = doubted || !absent.empty();
                std::lock_guard lock(stateMutex_);
                noteAbsent(absent);
                if (doubted || wary)
                    break;
            }
            unasked = unknown.size() - from;
        }
        readWindows(fresh, again, applicationsReading, ticket);

        // Ids not asked about cannot be vouched for.
        doubted = doubted || unasked > 0;
        std::set<xcb_window_t> members;
        {
            std::lock_guard lock(stateMutex_);
            for (xcb_window_t w : listed) {
                auto it = windows_.find(w);
                if (it == windows_.end() || !it->second.facts) {
                    // No window by that id, unless it was destroyed a moment ago.
                    doubted = doubted || absent_.contains(w);
                    continue;
                }
                if (!isClient(*it->second.facts, manager)) {
                    doubted = true;
                    continue;
                }
                members.insert(w);
                next->mappingOrder.push_back(it->second.facts);
            }
        }
        if (doubted) {
            // The clients known before, while they live, then those on the screen the list
            // left out.
            std::vector<xcb_window_t> extra;
            std::set<xcb_window_t> known;
            {
                std::lock_guard lock(stateMutex_);
                for (const auto& f : published_->mappingOrder)
                    if (!members.contains(f->window))
                        extra.push_back(f->window);
                for (const auto& [w, entry] : windows_)
                    if (entry.facts && isClient(*entry.facts, manager))
                        known.insert(w);
            }
            std::vector<xcb_window_t> unread;
            for (xcb_window_t w : searchScreen(manager, check, known)) {
                if (members.contains(w) || std::find(extra.begin(), extra.end(), w) != extra.end())
                    continue;
                extra.push_back(w);
                if (!known.contains(w))
                    unread.push_back(w);
            }
            readWindows(unread, {}, applicationsReading, 0);
            std::lock_guard lock(stateMutex_);
            for (xcb_window_t w : extra)
                if (auto it = windows_.find(w); it != windows_.end() && it->second.facts &&
                                                isClient(*it->second.facts, manager) &&
                                                members.insert(w).second)
                    next->mappingOrder.push_back(it->second.facts);
        }

        // What is neither listed nor a client any more is let be.
        std::vector<xcb_window_t> dropped;
        {
            std::lock_guard lock(stateMutex_);
            for (auto it = windows_.begin(); it != windows_.end();) {
                if (it->second.listedAt == ticket || members.contains(it->first)) {
                    ++it;
                    continue;
                }
                dropped.push_back(it->first);
                it = windows_.erase(it);
            }
            // Ids of windows never made are kept for the lists that name them, up to a bound.
            if (absent_.size() > 2 * size_t(ewmh::kMaxClients)) {
                std::vector<xcb_window_t> sorted = listed;
                std::sort(sorted.begin(), sorted.end());
                std::erase_if(absent_, [&](xcb_window_t w) {
                    return !std::binary_search(sorted.begin(), sorted.end(), w);
                });
            }
            collecting_ = false;
            made_.clear();
        }
        const uint32_t none = 0;
        for (xcb_window_t w : dropped)
            quietly(x, xcb_change_window_attributes_checked(x, w, XCB_CW_EVENT_MASK, &none));
        conn_->flush();
        apps_->retainListed(std::vector<xcb_window_t>(members.begin(), members.end()), applicationsReading);
        doubted_ = doubted;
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
    listed_ = std::move(listed);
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
    for (RawList& raw : rawLists_) {
        raw.ids.shrink_to_fit();
        raw.bounded.windows.shrink_to_fit();
    }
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
        assignApplications(found, applicationsReading);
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
