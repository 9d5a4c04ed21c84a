// The window table against openbox: whatever another client or the window manager changes, the
// next reading says so at once, with no waiting in between, without the main thread turning its
// event loop (the table hears events on the connection's reader thread) and however late that
// reader is.
#include "platform/x11/X11WindowTable.h"
#include "e2e/OwnWindowIds.h"
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XcbReply.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace ovrik;
using x11::WindowFacts;

namespace {

// Public: the cases below reach it through a reference.
class X11WindowTableTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(conn); }

    // The server has done whatever this test's connection asked of it.
    void roundTrip() {
        x11::xcbReply(xcb_get_input_focus_reply(desk.xcb(), xcb_get_input_focus(desk.xcb()), nullptr));
    }
    void setProperty(xcb_window_t w, const char* name, xcb_atom_t type, uint8_t format, uint32_t count,
                     const void* data) {
        xcb_change_property(desk.xcb(), XCB_PROP_MODE_REPLACE, w, desk.atom(name), type, format, count, data);
    }
    void setText(xcb_window_t w, const char* name, const char* type, const std::string& text) {
        setProperty(w, name, desk.atom(type), 8, uint32_t(text.size()), text.data());
    }
    // What one reading of the table says of `w`; nothing when it lists no such client.
    std::optional<WindowFacts> now(xcb_window_t w) {
        clients = table->clients();
        if (const WindowFacts* f = clients->find(w))
            return *f;
        return std::nullopt;
    }
    xcb_window_t clientWindow(const std::string& title) {
        return desk.spawnTestClient("ovrik-table", "OvrikTable", {title}, false).windows[0];
    }

    ~X11WindowTableTest() override {
        if (conn)
            conn->removeEventWatcher(slowWatcher);
    }

    test::XDesktop desk;
    qt::QtRuntime rt;
    std::shared_ptr<x11::X11Connection> conn = x11::X11Connection::open(rt);
    // Holds the connection's reader up on each property change of this window before the table
    // hears of it, as a busy machine may: a reading made meanwhile must still wait for it.
    std::atomic<xcb_window_t> slowWindow{XCB_WINDOW_NONE};
    int slowWatcher = conn ? conn->addEventWatcher([this](const xcb_generic_event_t& ev) {
        if ((ev.response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t&>(ev).window == slowWindow)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return false;
    })
                           : 0;
    std::shared_ptr<x11::X11WindowTable> table = x11::X11WindowTable::create(
        conn, std::make_shared<x11::X11Applications>(nullptr, test::ownWindowIds(*conn)));
    std::shared_ptr<const x11::X11WindowTable::Clients> clients;
};

} // namespace

TEST_F(X11WindowTableTest, TheReadingAfterAChangeSaysSo) {
    struct Case {
        const char* name;
        // Makes the change through the test's connection (waiting for the window manager where it
        // acts), and says what the table must then show.
        std::function<void(X11WindowTableTest&, xcb_window_t, xcb_window_t)> change;
        std::function<bool(X11WindowTableTest&, xcb_window_t, xcb_window_t)> holds;
    };
    const std::vector<Case> cases{
        {"retitled",
         [](auto& t, xcb_window_t w, xcb_window_t) {
             t.setText(w, "_NET_WM_NAME", "UTF8_STRING", "renamed");
         },
         [](auto& t, xcb_window_t w, xcb_window_t) { return t.now(w)->title == "renamed"; }},
        {"its class changed after mapping",
         [](auto& t, xcb_window_t w, xcb_window_t) {
             t.setText(w, "WM_CLASS", "STRING", std::string("ovrik-late\0OvrikLate\0", 21));
         },
         [](auto& t, xcb_window_t w, xcb_window_t) {
             auto f = t.now(w);
             auto identity = t.table->applications()->identity(f->app);
             return f->wmClass == "OvrikLate" && identity && identity->bundleId == "ovrik-late";
         }},
        {"its process named late",
         [](auto& t, xcb_window_t w, xcb_window_t) {
             const uint32_t pid = 4242;
             t.setProperty(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, 1, &pid);
         },
         [](auto& t, xcb_window_t w, xcb_window_t) { return t.now(w)->pid == 4242u; }},
        {"made a dialog of another window",
         [](auto& t, xcb_window_t w, xcb_window_t other) {
             t.setProperty(w, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, 32, 1, &other);
         },
         [](auto& t, xcb_window_t w, xcb_window_t other) {
             auto f = t.now(w);
             return f->transientFor == other && f->dialog;
         }},
        {"minimized by the manager",
         [](auto& t, xcb_window_t w, xcb_window_t) {
             t.desk.xdotool({"windowminimize", std::to_string(w)});
             ASSERT_TRUE(test::XDesktop::waitFor([&] { return t.desk.isHidden(w); }));
         },
         [](auto& t, xcb_window_t w, xcb_window_t) { return t.now(w)->hidden; }},
        {"moved to another desktop",
         [](auto& t, xcb_window_t w, xcb_window_t) { t.desk.moveToDesktop(w, 2); },
         [](auto& t, xcb_window_t w, xcb_window_t) { return t.now(w)->desktop == 2u; }},
        {"moved on the screen", [](auto& t, xcb_window_t w, xcb_window_t) { t.desk.place(w, 310, 220); },
         [](auto& t, xcb_window_t w, xcb_window_t) {
             // The reading first: it replaces the clients the frame is read from.
             const auto facts = t.now(w);
             const auto frame = facts ? t.clients->globalFrame(*facts) : std::nullopt;
             return frame && frame->x == 310 && frame->y == 220;
         }},
        {"renamed while withdrawn, then mapped again",
         [](auto& t, xcb_window_t w, xcb_window_t) {
             xcb_unmap_window(t.desk.xcb(), w);
             ASSERT_TRUE(test::XDesktop::waitFor([&] { return !t.desk.isClient(w); }));
             EXPECT_FALSE(t.now(w));
             t.setText(w, "_NET_WM_NAME", "UTF8_STRING", "renamed while withdrawn");
             xcb_map_window(t.desk.xcb(), w);
             ASSERT_TRUE(test::XDesktop::waitFor([&] { return t.desk.isClient(w); }));
         },
         [](auto& t, xcb_window_t w, xcb_window_t) { return t.now(w)->title == "renamed while withdrawn"; }},
        {"destroyed, whatever the manager's list still says",
         [](auto& t, xcb_window_t w, xcb_window_t) { xcb_destroy_window(t.desk.xcb(), w); },
         [](auto& t, xcb_window_t w, xcb_window_t) {
             return !t.now(w) && !t.table->facts(*t.clients, {w}).front().exists;
         }},
    };
    const xcb_window_t other = clientWindow("ovrik-table-other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xcb_window_t w = clientWindow(std::string("ovrik-table ") + c.name);
        ASSERT_TRUE(now(w)) << "listed once the manager lists it";
        slowWindow = w;
        c.change(*this, w, other);
        roundTrip();
        EXPECT_TRUE(c.holds(*this, w, other));
        slowWindow = XCB_WINDOW_NONE;
    }
}

// The observers and the running applications follow a window into the application its class
// names when it names it late, as the table does.
TEST_F(X11WindowTableTest, AWindowNamingItsClassLateMovesToThatApplication) {
    x11::X11Accessibility ax{table};
    x11::X11Workspace workspace{table};
    std::vector<std::pair<platform::ApplicationEvent, std::string>> events;
    auto subscription = workspace.observeApplications(
        [&](platform::ApplicationEvent e, const platform::RunningApplication& app) {
            events.emplace_back(e, app.bundleId.value_or(""));
        });
    auto heard = [&](platform::ApplicationEvent e, const std::string& bundle) {
        return std::count(events.begin(), events.end(), std::pair{e, bundle}) == 1;
    };
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    const xcb_window_t w = clientWindow("ovrik-table-moving");
    ASSERT_TRUE(
        test::XDesktop::waitFor([&] { return heard(platform::ApplicationEvent::Launched, "ovrik-table"); },
                                std::chrono::seconds(5), pump));
    const int32_t before = now(w)->app;
    bool destroyed = false;
    auto observer = ax.createObserver(before, [&](const platform::AXElement& e, const std::string& n) {
        destroyed = destroyed || (n == "AXUIElementDestroyed" && e.ref == w);
    });
    ASSERT_EQ(observer.observer->addNotification({before, w}, "AXUIElementDestroyed"),
              platform::AXErrorCode::success);

    setText(w, "WM_CLASS", "STRING", std::string("ovrik-late\0OvrikLate\0", 21));
    xcb_flush(desk.xcb());
    EXPECT_TRUE(test::XDesktop::waitFor(
        [&] {
            return destroyed && heard(platform::ApplicationEvent::Launched, "ovrik-late") &&
                   heard(platform::ApplicationEvent::Terminated, "ovrik-table");
        },
        std::chrono::seconds(5), pump));
    EXPECT_NE(now(w)->app, before);
}

// Clients write either name in whichever type they choose: xterm writes WM_NAME as compound text
// for anything Latin-1 cannot hold and no _NET_WM_NAME, xdotool writes _NET_WM_NAME as STRING.
// Each reads as the text it is.
TEST_F(X11WindowTableTest, TitlesAreReadByTheTypeTheyAreWrittenIn) {
    struct Case {
        const char* name;
        const char* netNameType; // nullptr: no _NET_WM_NAME
        std::string netName;
        const char* nameType;
        std::string wmName;
        std::string title;
    };
    const std::vector<Case> cases{
        {"_NET_WM_NAME as STRING", "STRING", "caf\xe9", "STRING", "old", "café"},
        {"WM_NAME as compound text alone", nullptr, "", "COMPOUND_TEXT",
         "\x1b-F\xd9mega \x1b%G\xe2\x80\x94\x1b%@ x", "Ωmega — x"},
        {"WM_NAME as STRING alone", nullptr, "", "STRING", "na\xefve", "naïve"},
        {"_NET_WM_NAME as UTF8_STRING", "UTF8_STRING", "λ", "STRING", "l", "λ"},
    };
    const xcb_window_t w = clientWindow("ovrik-table-titles");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText(w, "WM_NAME", c.nameType, c.wmName);
        if (c.netNameType)
            setText(w, "_NET_WM_NAME", c.netNameType, c.netName);
        else
            xcb_delete_property(desk.xcb(), w, desk.atom("_NET_WM_NAME"));
        roundTrip();
        EXPECT_EQ(now(w)->title, std::optional<std::string>(c.title));
    }
}

// Within a hold, every question on that thread is answered from one reading, made when first
// asked: a window mapped meanwhile shows after the hold, not in it. Holds nest, each thread has
// its own, and an activation is asked for once per window and hold.
TEST_F(X11WindowTableTest, AHoldServesOneReading) {
    const xcb_window_t before = clientWindow("ovrik-table held before");
    const uint64_t start = table->readingCount();
    {
        const auto held = table->hold();
        const auto first = table->clients();
        ASSERT_TRUE(first->find(before));
        const xcb_window_t during = clientWindow("ovrik-table held during");
        {
            const auto inner = table->hold();
            EXPECT_EQ(table->clients(), first) << "a hold inside a hold shares its reading";
        }
        EXPECT_EQ(table->clients(), first);
        EXPECT_FALSE(table->clients()->find(during));
        EXPECT_EQ(table->readingCount() - start, 1u);

        // Another thread is not held.
        std::shared_ptr<const x11::X11WindowTable::Clients> elsewhere;
        std::thread([&] { elsewhere = table->clients(); }).join();
        EXPECT_TRUE(elsewhere->find(during));

        EXPECT_TRUE(table->firstActivationInHold(before));
        EXPECT_FALSE(table->firstActivationInHold(before));
        EXPECT_TRUE(table->firstActivationInHold(during));
    }
    EXPECT_TRUE(table->firstActivationInHold(before)) << "outside a hold every request goes";
    EXPECT_TRUE(table->firstActivationInHold(before));
    const uint64_t afterHold = table->readingCount();
    EXPECT_TRUE(table->clients()->find(before));
    table->clients();
    EXPECT_EQ(table->readingCount() - afterHold, 2u) << "unheld, each question reads the server";
}

// A reading made on one thread, held on another, serves every question there without reading
// the server again: a window mapped and a focus moved after it show only once the hold is gone.
// Outside a hold nothing is held, and the next question reads the server. The reading says where
// the keyboard focus is, whoever's window has it.
TEST_F(X11WindowTableTest, AReadingCarriedToAnotherThreadServesItsHoldThere) {
    const xcb_window_t before = clientWindow("ovrik-table carried before");
    xcb_set_input_focus(desk.xcb(), XCB_INPUT_FOCUS_PARENT, before, XCB_CURRENT_TIME);
    roundTrip();
    const auto reading = table->clients();
    ASSERT_TRUE(reading->find(before));
    EXPECT_EQ(reading->focus, std::optional<xcb_window_t>(before));
    EXPECT_EQ(table->heldClients(), nullptr);

    const xcb_window_t during = clientWindow("ovrik-table carried during");
    xcb_set_input_focus(desk.xcb(), XCB_INPUT_FOCUS_PARENT, during, XCB_CURRENT_TIME);
    roundTrip();
    const uint64_t start = table->readingCount();
    std::shared_ptr<const x11::X11WindowTable::Clients> there, heldThere;
    std::thread([&] {
        const auto held = table->hold(reading);
        there = table->clients();
        heldThere = table->heldClients();
    }).join();
    EXPECT_EQ(there, reading);
    EXPECT_EQ(heldThere, reading);
    EXPECT_EQ(table->readingCount(), start) << "the carried reading is not made again";

    const auto after = table->clients();
    EXPECT_EQ(table->readingCount() - start, 1u);
    EXPECT_TRUE(after->find(during));
    EXPECT_EQ(after->focus, std::optional<xcb_window_t>(during)) << "a moved focus makes a new reading";
}

namespace {

// Ids no window has: made up by the count from `from` (out of every client's range on a test
// display, which has a few dozen clients at most).
std::vector<uint32_t> madeUp(uint32_t from, uint32_t count) {
    std::vector<uint32_t> ids(count);
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = from + i;
    return ids;
}

std::vector<uint32_t> joined(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<xcb_window_t> sortedWindowsOf(const std::vector<std::shared_ptr<const WindowFacts>>& list) {
    std::vector<xcb_window_t> out;
    for (const auto& f : list)
        out.push_back(f->window);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Another client writing the root's client lists, as any client may: padded with made-up ids,
// the root, the manager's check window and windows no manager manages, longer than any manager
// writes with the clients past where a bound would cut, or leaving every client out. Each reading
// still gives every client the manager manages and nothing else: the overlay's rows are windows
// on the screen, and an application whose windows are there counts as running, so its chord does
// not start it again. A window that is no client belongs to no application.
TEST_F(X11WindowTableTest, AClientListWrittenByAnotherClientGivesTheClientsAndNothingElse) {
    const xcb_window_t a = clientWindow("ovrik-table-forged-a");
    const xcb_window_t b = clientWindow("ovrik-table-forged-b");
    std::vector<uint32_t> real = desk.clients();
    const auto checkValue = x11::xcbReply(
        xcb_get_property_reply(desk.xcb(),
                               xcb_get_property(desk.xcb(), 0, desk.root(),
                                                desk.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
                               nullptr));
    ASSERT_TRUE(checkValue && xcb_get_property_value_length(checkValue.get()) == 4);
    const xcb_window_t check = *static_cast<const uint32_t*>(xcb_get_property_value(checkValue.get()));
    // A window named as a client's application is, never mapped, and a mapped one the manager
    // is told to leave alone.
    auto unmanaged = [&](bool overrideRedirect) {
        const xcb_window_t w = xcb_generate_id(desk.xcb());
        const uint32_t values[] = {overrideRedirect ? 1u : 0u};
        xcb_create_window(desk.xcb(), XCB_COPY_FROM_PARENT, w, desk.root(), 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                          values);
        setText(w, "WM_CLASS", "STRING", std::string("ovrik-table\0OvrikTable\0", 23));
        setText(w, "_NET_WM_NAME", "UTF8_STRING", "not a client");
        if (overrideRedirect)
            xcb_map_window(desk.xcb(), w);
        return w;
    };
    const xcb_window_t decoy = unmanaged(false), popup = unmanaged(true);
    roundTrip();
    // The table's own window, which its readings' events come from: the root's child, of the
    // table's connection, with the property the readings write.
    const uint32_t idMask = xcb_get_setup(conn->xcb())->resource_id_mask;
    const uint32_t ours = xcb_generate_id(conn->xcb()) & ~idMask;
    xcb_window_t own = XCB_WINDOW_NONE;
    const auto tree =
        x11::xcbReply(xcb_query_tree_reply(desk.xcb(), xcb_query_tree(desk.xcb(), desk.root()), nullptr));
    ASSERT_TRUE(tree);
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i) {
        const auto stamp = x11::xcbReply(xcb_get_property_reply(
            desk.xcb(),
            xcb_get_property(desk.xcb(), 0, children[i], desk.atom("_OVRIK_WINDOW_TABLE_SYNC"),
                             XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr));
        if ((children[i] & ~idMask) == ours && stamp && stamp->type != XCB_ATOM_NONE)
            own = children[i];
    }
    ASSERT_NE(own, xcb_window_t(XCB_WINDOW_NONE));
    auto writeLists = [&](const std::vector<uint32_t>& ids) {
        for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
            setProperty(desk.root(), name, XCB_ATOM_WINDOW, 32, uint32_t(ids.size()), ids.data());
        roundTrip();
    };
    x11::X11WindowServer server(table);
    x11::X11Workspace workspace(table);

    struct Case {
        const char* name;
        std::function<std::vector<uint32_t>()> list;
    };
    const std::vector<Case> cases{
        {"padded",
         [&] {
             return joined({{XCB_WINDOW_NONE, desk.root(), check, own, decoy, popup, a, a, b},
                            madeUp(0x3f000000, 4000),
                            real});
         }},
        {"longer than any manager writes",
         [&] {
             return joined({madeUp(0x3e000000, 10'000), real});
         }},
        {"leaving every client out",
         [&] {
             return joined({{check, decoy}, madeUp(0x3d000000, 100)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLists(c.list());
        std::vector<xcb_window_t> expected(real.begin(), real.end());
        std::sort(expected.begin(), expected.end());
        for (int reading = 0; reading < 2; ++reading) {
            SCOPED_TRACE(reading);
            clients = table->clients();
            EXPECT_EQ(sortedWindowsOf(clients->mappingOrder), expected);
            EXPECT_EQ(sortedWindowsOf(clients->frontToBack), expected);
            auto rows = server.windowsOnSpaces({1, 2, 3, 4}).value_or(std::vector<uint32_t>{});
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(rows, expected);
            const auto running = workspace.runningApplications("ovrik-table");
            ASSERT_EQ(running.size(), 1u);
            EXPECT_EQ(table->facts(*clients, {decoy}).front().app, 0);
            EXPECT_EQ(table->facts(*clients, {a}).front().app, running[0].pid);
            // Something changes: the next reading reads the changed window.
            setText(a, "_NET_WM_NAME", "UTF8_STRING", std::string(c.name) + " " + std::to_string(reading));
            roundTrip();
            EXPECT_EQ(now(a).value_or(WindowFacts{}).title,
                      std::string(c.name) + " " + std::to_string(reading));
        }
        // A client mapped while the list is still another's: the manager lists it; the other
        // client writes its list again without it.
        const xcb_window_t late = clientWindow(std::string("ovrik-table-forged-late ") + c.name);
        writeLists(c.list());
        EXPECT_TRUE(now(late).has_value()) << "a client the other's list leaves out";
        real.push_back(late);
    }
    writeLists(real);
    clients = table->clients();
    std::sort(real.begin(), real.end());
    EXPECT_EQ(sortedWindowsOf(clients->mappingOrder), real) << "the manager's own list again";
    const auto attributes = x11::xcbReply(
        xcb_get_window_attributes_reply(conn->xcb(), xcb_get_window_attributes(conn->xcb(), own), nullptr));
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)
        << "the table still hears its own window";
    xcb_destroy_window(desk.xcb(), decoy);
    xcb_destroy_window(desk.xcb(), popup);
    roundTrip();
}

// A client's window destroyed while another client's list still names it: the reading leaves it
// out, and its application, which has no window left, is let go with it. A window of the same
// class made next is a new instance, not the one the workspace already told had terminated.
TEST_F(X11WindowTableTest, AListedWindowThatIsGoneTakesItsApplicationWithIt) {
    const xcb_window_t gone =
        desk.spawnTestClient("ovrik-table-gone", "OvrikTableGone", {"ovrik-table-gone"}, false).windows[0];
    const auto before = now(gone);
    ASSERT_TRUE(before.has_value());
    const int32_t app = before->app;
    ASSERT_TRUE(table->applications()->identity(app).has_value());
    xcb_destroy_window(desk.xcb(), gone);
    roundTrip();
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return !desk.isClient(gone); }));
    std::vector<uint32_t> listed = desk.clients();
    listed.push_back(gone);
    for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
        setProperty(desk.root(), name, XCB_ATOM_WINDOW, 32, uint32_t(listed.size()), listed.data());
    roundTrip();

    EXPECT_FALSE(now(gone).has_value());
    EXPECT_FALSE(table->applications()->identity(app).has_value()) << "an application without a window";
    const xcb_window_t next =
        desk.spawnTestClient("ovrik-table-gone", "OvrikTableGone", {"ovrik-table-gone-next"}, false)
            .windows[0];
    const auto after = now(next);
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(after->app, app) << "an instance id handed out again";
}

// A list padded with thousands of made-up ids and written over and over (with the manager's own
// list in between, or with other made-up ids each time) costs a reading a few requests, not some
// for each id: an id found to be no window is not asked about again until a window of that id is
// made, and of a doubted list's new ids only a few are asked about in one reading. Counted as the
// requests the table's connection sent over a reading.
TEST_F(X11WindowTableTest, AListWrittenOverAndOverCostsAReadingFewRequests) {
    clientWindow("ovrik-table-rewritten");
    const std::vector<uint32_t> real = desk.clients();
    auto writeLists = [&](const std::vector<uint32_t>& ids) {
        for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
            setProperty(desk.root(), name, XCB_ATOM_WINDOW, 32, uint32_t(ids.size()), ids.data());
        roundTrip();
    };
    // The sequence number the next request gets, less the one this takes.
    auto sequence = [&] {
        const auto cookie = xcb_get_input_focus(conn->xcb());
        xcb_discard_reply(conn->xcb(), cookie.sequence);
        return uint64_t(cookie.sequence);
    };
    auto requestsOfAReading = [&] {
        const uint64_t before = sequence();
        clients = table->clients();
        return sequence() - before - 1;
    };
    const auto padded = joined({{desk.root()}, madeUp(0x3f000000, 4093), real});
    writeLists(padded);
    table->clients();
    writeLists(real);
    table->clients();

    struct Case {
        const char* name;
        std::vector<uint32_t> list;
    };
    const std::vector<Case> cases{
        {"the same ids again", padded},
        {"other made-up ids", joined({{desk.root()}, madeUp(0x3e000000, 4093), real})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLists(c.list);
        EXPECT_LT(requestsOfAReading(), 400u);
        EXPECT_EQ(clients->mappingOrder.size(), real.size());
    }
    writeLists(real);
}
