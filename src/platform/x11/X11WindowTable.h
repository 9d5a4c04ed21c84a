#pragma once

#include "platform/Geometry.h"
#include "platform/x11/WindowProbe.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Ewmh.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace ovrik::x11 {

// The managed client windows with their facts and applications, kept from the X server's events,
// so that reading them costs a round trip or two whatever the number of windows, and a window
// costs requests only when it appears or changes. Shared by every X11 backend; any thread.
//
// How it keeps from lying:
// - A client is subscribed to (property, structure and focus changes) in the same flight of requests
//   that first reads it, ahead of the reads: any change after the read is heard of.
// - Events are heard on the connection's reader thread as they arrive, whatever the main thread
//   is doing. A property that matters, a move or a resize marks the window, and the next reading
//   reads the whole window again; a destroyed window is forgotten at once (its id may come back
//   as another window, which is then read and subscribed to afresh).
// - Each reading first has the server send an event of our own and waits until the reader has
//   passed it: every event the server sent before the reading began has been heard by then, so
//   a reading sees what asking the server directly would have, a moment after another program
//   changed something included. Should that event not come in time, every window is read again.
// - The client list, the stacking order, the active window and the desktops are read with every
//   reading, in the flight that carries that event.
//
// Which windows are clients: any program may write the root's client lists, so a listed id counts
// only for a window the manager manages: it carries the WM_STATE the manager writes (or, in the
// moment before the manager writes it, the manager has put it in a frame of its own); the root and
// the manager's check window never count. What each id turned out to be is kept: a window is read
// again when its events say it changed, and an id that was no window is asked about again only
// when a window of that id is made (heard on the root). A list the manager could not have written
// (longer than any manager writes, or naming what is no client) is not taken as the whole truth
// either: the clients known before stay while they live, the windows on the screen are searched
// for the clients the list leaves out, and only a few of its new ids are asked about in a
// reading. A list of thousands of made-up ids, rewritten over and over, then costs a reading a
// few requests, not some for each id.
class X11WindowTable : public std::enable_shared_from_this<X11WindowTable> {
public:
    // Subscribes to the root window's property changes and reads every client once.
    static std::shared_ptr<X11WindowTable> create(std::shared_ptr<X11Connection> conn,
                                                  std::shared_ptr<X11Applications> apps);
    ~X11WindowTable();
    X11WindowTable(const X11WindowTable&) = delete;
    X11WindowTable& operator=(const X11WindowTable&) = delete;

    // What one reading found. Readings share it until something changes.
    struct Clients {
        // The managed client windows, front to back (the window manager's stacking order; the
        // client list's order for what it does not stack).
        std::vector<std::shared_ptr<const WindowFacts>> frontToBack;
        // The same windows in the client list's order: mapping order, the oldest first.
        std::vector<std::shared_ptr<const WindowFacts>> mappingOrder;
        // The same windows by id, sorted.
        std::vector<std::pair<xcb_window_t, std::shared_ptr<const WindowFacts>>> byWindow;
        std::optional<xcb_window_t> active;
        // The window with the keyboard focus, whoever's it is; none when it is nowhere.
        std::optional<xcb_window_t> focus;
        uint32_t currentDesktop = 0;
        uint32_t desktops = 1;
        // Where the global display space begins, in root coordinates (see X11Monitors).
        platform::Point origin;

        const WindowFacts* find(xcb_window_t window) const;
        const std::shared_ptr<const WindowFacts>& shared(xcb_window_t window) const;
        // A window's frame in the global display space.
        std::optional<platform::Rect> globalFrame(const WindowFacts& facts) const;
    };

    // The clients as the server has them now. Empty once the connection is broken. Not from the
    // connection's event watchers. Within a hold on this thread: the hold's reading.
    std::shared_ptr<const Clients> clients();
    // Within a hold on this thread, its reading (as clients()); null outside one, where a question
    // about one thing is cheaper asked of the server directly than in a whole reading.
    std::shared_ptr<const Clients> heldClients();

    // While one lives, every reading this thread makes of this table is one and the same, made
    // when first asked for: for work that asks many questions about one moment (listing an
    // application's windows, the steps of one activation), which then pays for one reading,
    // not one per question and window, and gets answers that agree with each other. A hold made
    // inside another on the same thread shares the outer one's reading. Not to be kept across a
    // wait for the window manager to act on a request; ends on the thread that made it. A hold
    // can also serve a reading made before, on any thread (one that clients() returned): work
    // that goes on on another thread then asks about the same moment.
    class Hold {
    public:
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        friend class X11WindowTable;
        Hold(X11WindowTable* table, std::shared_ptr<const Clients> reading);
        X11WindowTable* table_;
        Hold* outer_;
        std::shared_ptr<const Clients> clients_;
        std::vector<xcb_window_t> activated_;
    };
    std::unique_ptr<Hold> hold(std::shared_ptr<const Clients> reading = nullptr);
    // True the first time this thread asks, within its hold, to activate `window`; always true
    // outside a hold. The manager focuses and raises the window on the first request; a repeat
    // within one hold cannot have learnt anything the first did not know.
    bool firstActivationInHold(xcb_window_t window);
    // How many times the server has been read (client list, stacking order, root state): a
    // measure for the debug log and the benches.
    uint64_t readingCount() const { return readingCount_.load(std::memory_order_relaxed); }
    // The facts of these windows, in the order asked: a client's from `clients`, any other
    // window's asked of the server (`exists` false when it is gone).
    std::vector<WindowFacts> facts(const Clients& clients, const std::vector<xcb_window_t>& windows);

    // The client a FocusIn event says took the keyboard (itself or one of its own windows), none
    // for focus that does not move between clients: a keyboard grab beginning or ending, or the
    // window under the pointer while the focus follows it. The clients are subscribed to focus
    // changes, so every window the keyboard went to is heard of, in order, however quickly the
    // manager's active window moves on before it is read.
    static std::optional<xcb_window_t> focusTakenBy(const xcb_generic_event_t& ev);

    const std::shared_ptr<X11Connection>& connection() const { return conn_; }
    const std::shared_ptr<X11Applications>& applications() const { return apps_; }

    // How long a reading waits for the server's event before it reads everything again.
    static constexpr std::chrono::seconds kSyncTimeout{2};
    // Listed ids no reading has placed yet that are read in full at once. Of more, each is first
    // asked only whether it is a managed window (one request, not a dozen): this many in the first
    // round trip, twice as many in each next, until one is not: the list is doubted then, and
    // the screen's windows are searched instead. While a list is doubted, a reading asks about
    // this many of the ids it has not placed.
    static constexpr size_t kReadAtOnce = 64;
    static constexpr size_t kAskFirst = 64;
    // The most windows one search of the screen's windows asks about, and how deep it looks below
    // the root (a manager's frame may hold the client one or two windows down).
    static constexpr size_t kMaxSearched = 8192;
    static constexpr int kSearchDepth = 3;

private:
    X11WindowTable(std::shared_ptr<X11Connection> conn, std::shared_ptr<X11Applications> apps);
    void start();
    // On the reader thread: notes what an event changes; true for the events only this asked for.
    bool watch(const xcb_generic_event_t& ev);
    bool watchesProperty(xcb_atom_t atom) const;
    bool awaitSync(uint64_t ticket);
    // The root's list in `reply` (taken over), bounded as X11Ewmh bounds it.
    ewmh::ClientList boundedList(ewmh::ClientListKind kind, xcb_get_property_reply_t* reply);
    std::shared_ptr<const Clients> read();
    // On the reader thread, under stateMutex_: a window of this id was made, or put on the root.
    void madeOnRoot(xcb_window_t window);
    // Whether a window with these facts is a client of the manager whose windows' ids have the
    // owner part `manager` (0: not known).
    bool isClient(const WindowFacts& f, uint32_t manager) const;
    uint32_t ownerOf(xcb_window_t window) const { return window & ~idMask_; }
    // Within a reading: the clients among the windows on the screen, `clients` telling what is
    // known to be one already.
    std::vector<xcb_window_t> searchScreen(uint32_t manager, xcb_window_t check,
                                           const std::set<xcb_window_t>& clients);
    // Within a reading: subscribes to `fresh` and reads them and `again` in full, and keeps what
    // was found, `fresh` as listed by the reading `listedAt` (0: by none); ids found to be no
    // window are noted as such (noteAbsent).
    void readWindows(const std::vector<xcb_window_t>& fresh, const std::vector<xcb_window_t>& again,
                     uint64_t applicationsReading, uint64_t listedAt);
    // Under stateMutex_, within a reading: these ids were found to be no window; those of windows
    // made since are not noted.
    void noteAbsent(const std::vector<xcb_window_t>& ids);
    // Places the clients among `found` (and our own windows) in their applications; any other
    // window belongs to none.
    void assignApplications(std::vector<WindowFacts>& found, uint64_t applicationsReading);
    // Within a reading: after lists longer than any manager writes, once they are sound again.
    void giveBackMemory(bool listsCut);
    Hold* heldHere();

    std::shared_ptr<X11Connection> conn_;
    std::shared_ptr<X11Applications> apps_;
    int watcherId_ = 0;
    xcb_window_t syncWindow_ = XCB_WINDOW_NONE;
    xcb_atom_t syncAtom_ = XCB_ATOM_NONE;
    xcb_atom_t wmStateAtom_ = XCB_ATOM_NONE;

    // One reading at a time; what it found last.
    std::mutex readMutex_;
    uint64_t syncsSent_ = 0;
    std::shared_ptr<const Clients> published_;
    std::vector<xcb_window_t> listed_, stacked_;
    // Each of the root's two lists as last read, and what was taken of it.
    struct RawList {
        bool taken = false;
        std::vector<uint32_t> ids;
        uint32_t after = 0;
        ewmh::ClientList bounded;
    };
    RawList rawLists_[2];
    bool listsWereCut_ = false;
    // The last reading doubted the list, and what the last search of the screen found.
    bool doubted_ = false;
    std::optional<std::vector<xcb_window_t>> searched_;
    uint32_t idMask_ = 0;
    std::atomic<uint32_t> manager_{0}; // the owner part of the manager's ids, as last read
    uint64_t toldBefore_ = 0;          // `told_` when the last reading took what the events had told
    std::atomic<uint64_t> readingCount_{0};

    // What the events told, shared with the reader thread.
    struct Entry {
        std::shared_ptr<const WindowFacts> facts; // null until its first reading lands
        bool changed = false;
        uint64_t listedAt = 0; // the last reading whose list named it
    };
    std::mutex stateMutex_;
    std::condition_variable syncSeen_;
    uint64_t syncsSeen_ = 0;
    uint64_t told_ = 0; // counts the changes the events told of
    // Listed windows (clients or not), and the clients a doubted list left out.
    std::map<xcb_window_t, Entry> windows_;
    // Listed ids found to be no window, until a window of that id is made.
    std::set<xcb_window_t> absent_;
    // While a reading asks about ids: the windows made meanwhile, which it must not note as absent.
    bool collecting_ = false;
    std::vector<xcb_window_t> made_;
    // A window was made, destroyed, reparented or mapped on the root since the last search.
    bool rootChanged_ = true;
};

} // namespace ovrik::x11
