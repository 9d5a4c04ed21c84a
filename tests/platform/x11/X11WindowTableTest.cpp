// The window table against openbox: whatever another client or the window manager changes, the
// next reading says so at once, with no waiting in between, without the main thread turning its
// event loop (the table hears events on the connection's reader thread) and however late that
// reader is.
#include "platform/x11/X11WindowTable.h"
#include "e2e/OwnWindowIds.h"
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Accessibility.h"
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

// Any client may write the root's client lists. What no manager lists (None, the root, an id
// twice) is left out; a list longer than any manager writes is cut, a real window past the cut
// with it; made-up ids are no windows, also in the readings after a change.
TEST_F(X11WindowTableTest, AClientListWrittenByAnotherClientIsBounded) {
    const xcb_window_t a = clientWindow("ovrik-table-bounded-a");
    const xcb_window_t b = clientWindow("ovrik-table-bounded-b");
    const xcb_window_t late = clientWindow("ovrik-table-bounded-late");
    const std::vector<uint32_t> real = desk.clients();
    std::vector<uint32_t> forged{XCB_WINDOW_NONE, desk.root(), a, a, b};
    for (uint32_t i = 0; i < 100'000; ++i)
        forged.push_back(0x3f000000u + i);
    forged.push_back(late);
    auto writeLists = [&](const std::vector<uint32_t>& ids) {
        for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
            setProperty(desk.root(), name, XCB_ATOM_WINDOW, 32, uint32_t(ids.size()), ids.data());
        roundTrip();
    };
    auto windowsOf = [](const std::vector<std::shared_ptr<const WindowFacts>>& list) {
        std::vector<xcb_window_t> out;
        for (const auto& f : list)
            out.push_back(f->window);
        return out;
    };
    writeLists(forged);
    for (int reading = 0; reading < 2; ++reading) {
        SCOPED_TRACE(reading);
        clients = table->clients();
        EXPECT_EQ(windowsOf(clients->mappingOrder), (std::vector<xcb_window_t>{a, b}));
        auto stacked = windowsOf(clients->frontToBack);
        std::sort(stacked.begin(), stacked.end());
        EXPECT_EQ(stacked, (std::vector<xcb_window_t>{std::min(a, b), std::max(a, b)}));
        // Something changes: the next reading reads the changed window, and still only the two.
        setText(a, "_NET_WM_NAME", "UTF8_STRING", "renamed " + std::to_string(reading));
        roundTrip();
        EXPECT_EQ(now(a).value_or(WindowFacts{}).title, "renamed " + std::to_string(reading));
    }
    writeLists(real);
    EXPECT_TRUE(now(late).has_value()) << "the manager's own list again";
}
