// The window server, accessibility and workspace backends against openbox and real xterms. The
// xterms run one process per window and are still one application.
#include "e2e/OwnWindowIds.h"
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XcbReply.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <unistd.h>

using namespace ovrik;
using namespace std::chrono_literals;
using platform::AXElement;
namespace err = platform::AXErrorCode;

namespace {

class X11WindowBackendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(conn); }
    test::XDesktop desk;
    qt::QtRuntime rt;
    std::shared_ptr<x11::X11Connection> conn = x11::X11Connection::open(rt);
    std::shared_ptr<x11::X11WindowTable> table = x11::X11WindowTable::create(
        conn, std::make_shared<x11::X11Applications>(nullptr, test::ownWindowIds(*conn)));
    x11::X11WindowServer server{table};
    x11::X11Accessibility ax{table};
    x11::X11Workspace workspace{table};

    int32_t appOf(xcb_window_t w) { return table->facts(*table->clients(), {w}).at(0).app; }
};

template <class T> bool contains(const std::vector<T>& v, const T& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

platform::RemoteToken token(int32_t pid, uint64_t id) {
    platform::RemoteToken t{};
    for (int i = 0; i < 4; ++i)
        t[i] = static_cast<uint8_t>(uint32_t(pid) >> (8 * i));
    for (int i = 0; i < 8; ++i)
        t[12 + i] = static_cast<uint8_t>(id >> (8 * i));
    return t;
}

} // namespace

TEST_F(X11WindowBackendTest, ListsWindowsOfEveryDesktopAsRecords) {
    auto a = desk.spawnXterm("ovrik-ws-a", 0);
    auto b = desk.spawnXterm("ovrik-ws-b", 1);
    auto displays = server.managedDisplaySpaces();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].spaces, (std::vector<uint64_t>{1, 2, 3, 4}));
    auto all = server.windowsOnSpaces(displays[0].spaces);
    ASSERT_TRUE(all);
    EXPECT_TRUE(contains(*all, a.window));
    EXPECT_TRUE(contains(*all, b.window));
    auto onlySecond = server.windowsOnSpaces({2});
    ASSERT_TRUE(onlySecond);
    EXPECT_FALSE(contains(*onlySecond, a.window));
    EXPECT_TRUE(contains(*onlySecond, b.window));
    auto records = server.queryWindows({b.window});
    ASSERT_TRUE(records && records->size() == 1);
    const auto& r = (*records)[0];
    EXPECT_EQ(r.pid, appOf(a.window)) << "two xterm processes, one application";
    EXPECT_GE(r.pid, x11::X11Applications::kFirstInstanceId);
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.attributes & 0x2, 0x2u);
    EXPECT_EQ(r.parent, 0u);
    EXPECT_EQ(r.title, "ovrik-ws-b");
    ASSERT_TRUE(r.bounds);
    EXPECT_GE(r.bounds->width, 100);
    EXPECT_EQ(server.windowTitleProperty(a.window), "ovrik-ws-a");
}

TEST_F(X11WindowBackendTest, AccessibilitySeesTheCurrentDesktopAndTokensReachTheOthers) {
    auto a = desk.spawnXterm("ovrik-ax-a", 0);
    auto far = desk.spawnXterm("ovrik-ax-far", 2);
    ASSERT_TRUE(ax.isProcessTrusted());
    const int32_t xterm = appOf(a.window);
    auto windows = ax.copyAttributeValue(ax.applicationElement(xterm), "AXWindows");
    ASSERT_EQ(windows.error, err::success);
    EXPECT_EQ(std::get<std::vector<AXElement>>(windows.value), (std::vector<AXElement>{{xterm, a.window}}))
        << "only the current desktop";

    auto found = ax.elementFromRemoteToken(token(xterm, 1));
    ASSERT_TRUE(found);
    EXPECT_EQ(ax.windowNumber(*found), far.window);
    EXPECT_FALSE(ax.elementFromRemoteToken(token(xterm, 2)));
    // Token ids are positions in the window list, so a search knows where they end.
    EXPECT_EQ(ax.remoteTokenLimit(xterm), 2u);
    EXPECT_EQ(ax.remoteTokenLimit(xterm + 1000), 0u);

    AXElement el{xterm, a.window};
    auto multi = ax.copyMultipleAttributeValues(el, {"AXRole", "AXSubrole", "AXTitle", "AXMinimized"});
    ASSERT_TRUE(multi.values);
    EXPECT_EQ(std::get<std::string>((*multi.values)[0]), "AXWindow");
    EXPECT_EQ(std::get<std::string>((*multi.values)[1]), "AXStandardWindow");
    EXPECT_EQ(std::get<std::string>((*multi.values)[2]), "ovrik-ax-a");
    EXPECT_FALSE(std::get<bool>((*multi.values)[3]));
    EXPECT_EQ(ax.copyAttributeValue(AXElement{getpid(), a.window}, "AXTitle").error, err::invalidElement)
        << "a window answers only for its own application";
}

TEST_F(X11WindowBackendTest, MinimizeRestoreAndCloseThroughElements) {
    auto a = desk.spawnXterm("ovrik-ax-min", 0);
    AXElement el{appOf(a.window), a.window};
    auto minimized = [&] {
        auto r = ax.copyAttributeValue(el, "AXMinimized");
        return r.error == err::success && std::get<bool>(r.value);
    };
    EXPECT_EQ(ax.setAttributeValue(el, "AXMinimized", true), err::success);
    EXPECT_TRUE(test::XDesktop::waitFor(minimized));
    EXPECT_EQ(ax.setAttributeValue(el, "AXMinimized", false), err::success);
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return !minimized(); }));
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == a.window; }));
    auto button = ax.copyAttributeValue(el, "AXCloseButton");
    ASSERT_EQ(button.error, err::success);
    EXPECT_EQ(ax.performAction(std::get<AXElement>(button.value), "AXPress"), err::success);
    EXPECT_TRUE(test::XDesktop::waitFor(
        [&] { return ax.copyAttributeValue(el, "AXTitle").error == err::invalidElement; }));
}

TEST_F(X11WindowBackendTest, WorkspaceKnowsTheApplicationsBehindWindows) {
    auto a = desk.spawnXterm("ovrik-app-a", 0);
    auto b = desk.spawnXterm("ovrik-app-b", 0);
    auto other = desk.spawnTestClient("ovrik-other", "OvrikOther", {"ovrik-app-other"});
    desk.activate(a.window);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == a.window; }));
    const int32_t xterm = appOf(a.window);
    auto app = workspace.runningApplication(xterm);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleId, "xterm");
    EXPECT_EQ(app->localizedName, "XTerm");
    EXPECT_TRUE(app->isActive);
    auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, xterm);
    std::vector<int32_t> xterms;
    for (auto& x : workspace.runningApplications("xterm"))
        xterms.push_back(x.pid);
    EXPECT_EQ(xterms, std::vector<int32_t>{xterm}) << "one application for both processes";
    // Activating the application brings back the window of it used last, whichever process owns
    // it, even when another of its windows was raised above it since.
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    desk.activate(b.window);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == b.window; }, 5s, pump));
    desk.activate(other.windows[0]);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == other.windows[0]; }, 5s, pump));
    // Some managers (fluxbox) ignore a client's raise and leave B on top: wait only where it works.
    desk.xdotool({"windowraise", std::to_string(a.window)});
    test::XDesktop::waitFor(
        [&] {
            auto stacking = desk.stacking();
            auto at = [&](xcb_window_t w) { return std::find(stacking.begin(), stacking.end(), w); };
            return at(a.window) != stacking.end() && at(a.window) > at(b.window);
        },
        1s);
    EXPECT_TRUE(workspace.activate(xterm));
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == b.window; }, 5s, pump));
    EXPECT_FALSE(workspace.launch({"/nonexistent/program"}));
    EXPECT_TRUE(workspace.launch({"true"}));
}

TEST_F(X11WindowBackendTest, ObserversHearWindowsComeGoChangeAndTakeFocus) {
    auto a = desk.spawnXterm("ovrik-obs-a", 0);
    const int32_t xterm = appOf(a.window);
    std::vector<std::pair<AXElement, std::string>> heard;
    auto result =
        ax.createObserver(xterm, [&](const AXElement& e, const std::string& n) { heard.emplace_back(e, n); });
    ASSERT_EQ(result.error, err::success);
    auto& obs = *result.observer;
    AXElement app{xterm, 0}, win{xterm, a.window};
    for (const char* n : {"AXWindowCreated", "AXFocusedWindowChanged", "AXApplicationActivated"})
        EXPECT_EQ(obs.addNotification(app, n), err::success);
    for (const char* n :
         {"AXUIElementDestroyed", "AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized"})
        EXPECT_EQ(obs.addNotification(win, n), err::success);
    EXPECT_EQ(obs.addNotification(win, "AXTitleChanged"), err::notificationAlreadyRegistered);
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    auto heardOf = [&](const std::string& n, uint64_t ref) {
        return std::any_of(heard.begin(), heard.end(),
                           [&](auto& h) { return h.second == n && h.first.ref == ref; });
    };
    auto waitHeard = [&](const std::string& n, uint64_t ref) {
        return test::XDesktop::waitFor([&] { return heardOf(n, ref); }, std::chrono::seconds(5), pump);
    };

    desk.xdotool({"set_window", "--name", "ovrik-obs-renamed", std::to_string(a.window)});
    EXPECT_TRUE(waitHeard("AXTitleChanged", a.window));
    ax.setAttributeValue(win, "AXMinimized", true);
    EXPECT_TRUE(waitHeard("AXWindowMiniaturized", a.window));
    ax.setAttributeValue(win, "AXMinimized", false);
    EXPECT_TRUE(waitHeard("AXWindowDeminiaturized", a.window));
    EXPECT_TRUE(waitHeard("AXFocusedWindowChanged", a.window));

    // A window of another xterm process is one more window of this application; the windows of
    // another application are not this observer's business.
    auto sibling = desk.spawnXterm("ovrik-obs-sibling", 0);
    EXPECT_TRUE(waitHeard("AXWindowCreated", sibling.window));
    auto other = desk.spawnTestClient("ovrik-other", "OvrikOther", {"ovrik-obs-other"});
    pump();
    EXPECT_FALSE(heardOf("AXWindowCreated", other.windows[0]));
    desk.kill(a);
    EXPECT_TRUE(waitHeard("AXUIElementDestroyed", a.window));
}

// The manager naming another known window active is told to the observers and remembered by
// the workspace from the one property that changed: the table of every window is not read again
// for it. Only the client list being written again (openbox writes it, unchanged, as the active
// window moves) has the observers and the workspace read it, once each.
TEST_F(X11WindowBackendTest, TheActiveWindowMovingReadsNoTable) {
    auto a = desk.spawnXterm("ovrik-quiet-a", 0);
    auto b = desk.spawnXterm("ovrik-quiet-b", 0);
    auto other = desk.spawnTestClient("ovrik-other", "OvrikOther", {"ovrik-quiet-other"});
    desk.activate(other.windows[0]);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == other.windows[0]; }));
    // A table of its own, made once the windows are there, so that nothing their arrival set off
    // is still to come.
    auto quiet = x11::X11WindowTable::create(
        conn, std::make_shared<x11::X11Applications>(nullptr, test::ownWindowIds(*conn)));
    x11::X11Accessibility quietAx{quiet};
    x11::X11Workspace quietWorkspace{quiet};
    const int32_t xterm = quiet->facts(*quiet->clients(), {a.window}).at(0).app;
    std::vector<uint64_t> focused;
    auto result = quietAx.createObserver(xterm, [&](const AXElement& e, const std::string& n) {
        if (n == "AXFocusedWindowChanged")
            focused.push_back(e.ref);
    });
    ASSERT_EQ(result.error, err::success);
    ASSERT_EQ(result.observer->addNotification({xterm, 0}, "AXFocusedWindowChanged"), err::success);
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    const uint64_t readings = quiet->readingCount();
    int clientLists = 0;
    const int counting = conn->addEventHandler([&](const xcb_generic_event_t& ev) {
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(ev);
        if ((ev.response_type & 0x7f) == XCB_PROPERTY_NOTIFY && p.window == conn->root() &&
            p.atom == conn->ewmh()->_NET_CLIENT_LIST)
            ++clientLists;
    });

    const xcb_atom_t activeAtom = conn->ewmh()->_NET_ACTIVE_WINDOW;
    auto nameActive = [&](xcb_window_t w) {
        xcb_change_property(desk.xcb(), XCB_PROP_MODE_REPLACE, desk.root(), activeAtom, XCB_ATOM_WINDOW, 32,
                            1, &w);
        xcb_flush(desk.xcb());
    };
    for (xcb_window_t w : {b.window, a.window, b.window}) {
        const auto told = std::count(focused.begin(), focused.end(), uint64_t(w));
        nameActive(w);
        ASSERT_TRUE(test::XDesktop::waitFor(
            [&] { return std::count(focused.begin(), focused.end(), uint64_t(w)) > told; }, 5s, pump));
    }
    EXPECT_LE(quiet->readingCount() - readings, 2u * static_cast<unsigned>(clientLists));
    conn->removeEventHandler(counting);
    // What was heard is what the workspace goes back to.
    nameActive(other.windows[0]);
    EXPECT_TRUE(quietWorkspace.activate(xterm));
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == b.window; }, 5s, pump));
}

// The active window moving on before its change is read (a busy main thread, activations in
// quick succession) still tells of each window the keyboard went to, in order: the window
// registry orders the App Switcher by them.
TEST_F(X11WindowBackendTest, ObserversHearEachWindowTheFocusPassedThroughInOrder) {
    auto a = desk.spawnXterm("ovrik-trail-a", 0);
    auto b = desk.spawnXterm("ovrik-trail-b", 0);
    auto c = desk.spawnXterm("ovrik-trail-c", 0);
    const int32_t xterm = appOf(a.window);
    // A must not have the focus when the observer starts, or activating it changes nothing.
    desk.activate(c.window);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == c.window; }));
    std::vector<uint64_t> focused;
    auto result = ax.createObserver(xterm, [&](const AXElement& e, const std::string& n) {
        if (n == "AXFocusedWindowChanged")
            focused.push_back(e.ref);
    });
    ASSERT_EQ(result.error, err::success);
    ASSERT_EQ(result.observer->addNotification({xterm, 0}, "AXFocusedWindowChanged"), err::success);
    desk.activate(a.window);
    ASSERT_TRUE(test::waitFor([&] { return contains(focused, uint64_t(a.window)); }));
    focused.clear();

    // Nothing here runs the event loop until both activations are done.
    for (auto w : {b.window, c.window}) {
        desk.activate(w);
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == w; }));
    }
    // icewm names a window active before it takes the keyboard, so the later window may be told
    // once ahead as well: what the order needs is the one in between, told before the last.
    EXPECT_TRUE(test::waitFor([&] {
        auto told = std::find(focused.begin(), focused.end(), uint64_t(b.window));
        return told != focused.end() && std::find(told, focused.end(), uint64_t(c.window)) != focused.end();
    }));
}

// Activation runs on its own queue while the main thread hears focus moves and windows come and
// go: what it reads of the windows used last must not be torn by those writes (run under
// ThreadSanitizer to see it).
TEST_F(X11WindowBackendTest, ActivationOnAnotherThreadWhileWindowsComeGoAndTakeFocus) {
    auto kept = desk.spawnTestClient("ovrik-kept", "OvrikKept", {"ovrik-kept-0", "ovrik-kept-1"});
    const int32_t keptApp = appOf(kept.windows[0]);
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    desk.activate(kept.windows[1]);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == kept.windows[1]; }, 5s, pump));

    std::atomic<bool> stop{false};
    std::atomic<int> activations{0}, refused{0};
    std::thread activating([&] {
        while (!stop) {
            (workspace.activate(keptApp) ? activations : refused)++;
            std::this_thread::sleep_for(2ms);
        }
    });
    for (int i = 0; i < 6; ++i) {
        auto passing = desk.spawnTestClient("ovrik-passing-" + std::to_string(i), "OvrikPassing",
                                            {"ovrik-passing-" + std::to_string(i)});
        desk.activate(passing.windows[0]);
        test::XDesktop::waitFor([&] { return desk.activeWindow() == passing.windows[0]; }, 1s, pump);
        ::kill(passing.pid, SIGTERM);
        EXPECT_TRUE(test::XDesktop::waitFor([&] { return !desk.isClient(passing.windows[0]); }, 5s, pump));
        for (int j = 0; j < 5; ++j)
            pump();
    }
    stop = true;
    activating.join();
    EXPECT_GT(activations.load(), 0);
    EXPECT_EQ(refused.load(), 0) << "the application kept its windows throughout";
    for (int j = 0; j < 5; ++j)
        pump();
    // The user clicks the other window and presses a chord at once: the notice of that click has
    // not reached the main thread yet (nothing pumps it here), and the window is still the one
    // used last. Nor is the window raised above it since.
    desk.activate(kept.windows[0]);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == kept.windows[0]; }, 5s));
    desk.xdotool({"windowraise", std::to_string(kept.windows[1])});
    xcb_connection_t* listener = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(listener));
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(listener, desk.root(), XCB_CW_EVENT_MASK, &mask);
    x11::xcbReply(xcb_get_input_focus_reply(listener, xcb_get_input_focus(listener), nullptr));
    EXPECT_TRUE(workspace.activate(keptApp));
    std::optional<xcb_window_t> asked;
    EXPECT_TRUE(test::XDesktop::waitFor([&] {
        while (auto* ev = xcb_poll_for_event(listener)) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
            if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                m->type == desk.atom("_NET_ACTIVE_WINDOW"))
                asked = asked.value_or(m->window);
            std::free(ev);
        }
        return asked.has_value();
    }));
    xcb_disconnect(listener);
    EXPECT_EQ(asked, kept.windows[0]);
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == kept.windows[0]; }, 5s, pump));
}

// A window on another desktop is activated on its desktop, whichever way it is asked for: the
// manager is asked to show that desktop, and the window only once it does. Asked for from
// another desktop, some managers bring the window over instead (xfwm4).
TEST_F(X11WindowBackendTest, ActivatingAWindowOnAnotherDesktopWaitsUntilTheManagerShowsThatDesktop) {
    auto other = desk.spawnTestClient("ovrik-there-other", "OvrikThereOther", {"ovrik-there-other"});
    auto there = desk.spawnTestClient("ovrik-there", "OvrikThere", {"ovrik-there"});
    const xcb_window_t w = there.windows[0];
    desk.moveToDesktop(w, 1);
    ASSERT_EQ(desk.desktopOf(w), 1u);
    const int32_t app = appOf(w);
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    const std::vector<std::pair<std::string, std::function<bool()>>> ways{
        {"the workspace", [&] { return workspace.activate(app); }},
        {"the workspace, on another thread",
         [&] { return std::async(std::launch::async, [&] { return workspace.activate(app); }).get(); }},
        {"the window server",
         [&] {
             auto process = server.processForPid(app);
             return process && server.setFrontProcess(*process, w, 0);
         }},
        {"an element",
         [&] {
             return ax.setAttributeValue(AXElement{app, w}, "AXMain", true) == err::success;
         }},
    };
    for (const auto& [way, activate] : ways) {
        SCOPED_TRACE(way);
        desk.setDesktop(0);
        desk.activate(other.windows[0]);
        ASSERT_TRUE(test::XDesktop::waitFor(
            [&] { return desk.currentDesktop() == 0 && desk.activeWindow() == other.windows[0]; }, 5s, pump));
        // A connection of its own hears, in the server's order, the manager showing a desktop
        // and the requests sent to it.
        xcb_connection_t* listener = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(listener));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(listener, desk.root(), XCB_CW_EVENT_MASK, &mask);
        x11::xcbReply(xcb_get_input_focus_reply(listener, xcb_get_input_focus(listener), nullptr));

        bool shown = false, askedFirst = false, asked = false;
        auto hear = [&] {
            while (auto* ev = xcb_poll_for_event(listener)) {
                const uint8_t type = ev->response_type & 0x7f;
                if (type == XCB_PROPERTY_NOTIFY && reinterpret_cast<xcb_property_notify_event_t*>(ev)->atom ==
                                                       desk.atom("_NET_CURRENT_DESKTOP"))
                    shown = true;
                if (type == XCB_CLIENT_MESSAGE) {
                    auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                    if (m->window == w && m->type == desk.atom("_NET_ACTIVE_WINDOW")) {
                        askedFirst = askedFirst || (!asked && !shown);
                        asked = true;
                    }
                }
                std::free(ev);
            }
        };
        EXPECT_TRUE(activate());
        // The manager may focus the window by itself on showing its desktop: the request for it
        // comes a moment later.
        EXPECT_TRUE(test::XDesktop::waitFor(
            [&] {
                hear();
                return asked && desk.activeWindow() == w && desk.currentDesktop() == 1;
            },
            5s, pump))
            << "asked " << asked << ", active " << desk.activeWindow().value_or(0) << ", desktop "
            << desk.currentDesktop();
        EXPECT_EQ(desk.desktopOf(w), 1u) << "the window stays where it lives";
        xcb_disconnect(listener);
        EXPECT_FALSE(askedFirst) << "the window was asked for before the manager showed its desktop";
    }
    desk.setDesktop(0);
}

TEST_F(X11WindowBackendTest, WorkspaceTellsOfLaunchesAndTerminationsOfApplications) {
    std::vector<std::pair<platform::ApplicationEvent, int32_t>> events;
    auto subscription = workspace.observeApplications(
        [&](platform::ApplicationEvent e, const platform::RunningApplication& app) {
            events.emplace_back(e, app.pid);
        });
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    auto count = [&](platform::ApplicationEvent e, int32_t app) {
        return std::count(events.begin(), events.end(), std::pair{e, app});
    };
    auto a = desk.spawnXterm("ovrik-launch", 0);
    const int32_t xterm = appOf(a.window);
    EXPECT_TRUE(
        test::XDesktop::waitFor([&] { return count(platform::ApplicationEvent::Launched, xterm) == 1; },
                                std::chrono::seconds(5), pump));
    // A second process of the application, and the first one's exit, change nothing.
    auto b = desk.spawnXterm("ovrik-launch-second", 0);
    EXPECT_EQ(appOf(b.window), xterm);
    desk.kill(a);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return !desk.isClient(a.window); }));
    auto running = workspace.runningApplications("xterm");
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].pid, xterm) << "the id outlives the process that first had it";
    for (int i = 0; i < 20; ++i)
        pump();
    EXPECT_EQ(count(platform::ApplicationEvent::Launched, xterm), 1);
    EXPECT_EQ(count(platform::ApplicationEvent::Terminated, xterm), 0);
    desk.kill(b);
    EXPECT_TRUE(
        test::XDesktop::waitFor([&] { return count(platform::ApplicationEvent::Terminated, xterm) == 1; },
                                std::chrono::seconds(5), pump));
    subscription.reset();
    auto c = desk.spawnXterm("ovrik-launch-unheard", 0);
    const int32_t again = appOf(c.window);
    EXPECT_NE(again, xterm) << "a new instance after the last window went";
    pump();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.second == again; }), 0);
}

TEST_F(X11WindowBackendTest, ABurstOfRetitlesIsHeardAsFewChangesEndingWithTheLastTitle) {
    auto client = desk.spawnTestClient("ovrik-retitled", "OvrikRetitled", {"ovrik-retitle-0"});
    const xcb_window_t w = client.windows[0];
    const int32_t app = appOf(w);
    AXElement win{app, w};
    std::vector<std::string> heardTitles;
    auto result = ax.createObserver(app, [&](const AXElement& e, const std::string& n) {
        if (n != "AXTitleChanged" || e != win)
            return;
        auto title = ax.copyAttributeValue(e, "AXTitle");
        heardTitles.push_back(title.error == err::success ? std::get<std::string>(title.value) : "");
    });
    ASSERT_EQ(result.error, err::success);
    ASSERT_EQ(result.observer->addNotification(win, "AXTitleChanged"), err::success);
    // The subscription asks for the window's property changes on the backend's own connection; a
    // round trip there makes sure the server has that before this test's connection retitles it.
    x11::xcbReply(xcb_get_input_focus_reply(conn->xcb(), xcb_get_input_focus(conn->xcb()), nullptr));

    constexpr int kRetitles = 200;
    x11::XcbReply<xcb_intern_atom_reply_t> names[2] = {
        x11::xcbReply(
            xcb_intern_atom_reply(desk.xcb(), xcb_intern_atom(desk.xcb(), 0, 12, "_NET_WM_NAME"), nullptr)),
        x11::xcbReply(
            xcb_intern_atom_reply(desk.xcb(), xcb_intern_atom(desk.xcb(), 0, 11, "UTF8_STRING"), nullptr))};
    ASSERT_TRUE(names[0] && names[1]);
    std::string last;
    for (int i = 1; i <= kRetitles; ++i) {
        last = "ovrik-retitle-" + std::to_string(i);
        xcb_change_property(desk.xcb(), XCB_PROP_MODE_REPLACE, w, names[0]->atom, names[1]->atom, 8,
                            uint32_t(last.size()), last.data());
    }
    xcb_flush(desk.xcb());
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return !heardTitles.empty() && heardTitles.back() == last; },
                                        std::chrono::seconds(5), pump));
    EXPECT_LT(heardTitles.size(), 10u) << "one change a frame, not one per retitle";
}

TEST_F(X11WindowBackendTest, TrustFollowsTheWindowManagerCheckWindow) {
    ASSERT_TRUE(ax.isProcessTrusted());
    auto* c = desk.xcb();
    auto intern = [&](const char* name) {
        auto r = x11::xcbReply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t check = intern("_NET_SUPPORTING_WM_CHECK"), netName = intern("_NET_WM_NAME"),
                     utf8 = intern("UTF8_STRING");
    auto rootCheck = [&] {
        auto r = x11::xcbReply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, desk.root(), check, XCB_ATOM_WINDOW, 0, 1), nullptr));
        return r && xcb_get_property_value_length(r.get()) == 4
                   ? *static_cast<xcb_window_t*>(xcb_get_property_value(r.get()))
                   : xcb_window_t(XCB_WINDOW_NONE);
    };
    const xcb_window_t original = rootCheck();
    ASSERT_NE(original, xcb_window_t(XCB_WINDOW_NONE));
    auto setRootCheck = [&](xcb_window_t w) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, desk.root(), check, XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c);
    };
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    auto trustBecomes = [&](bool expected) {
        return test::XDesktop::waitFor([&] { return ax.isProcessTrusted() == expected; },
                                       std::chrono::seconds(5), pump);
    };

    // A check window that does not name itself is a dead manager's leftover.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t stale = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, stale, desk.root(), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    setRootCheck(stale);
    EXPECT_TRUE(trustBecomes(false));

    // A manager whose check window names itself, until that window goes.
    xcb_window_t live = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, live, desk.root(), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, live, check, XCB_ATOM_WINDOW, 32, 1, &live);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, live, netName, utf8, 8, 5, "ovrik");
    setRootCheck(live);
    EXPECT_TRUE(trustBecomes(true));
    xcb_destroy_window(c, live);
    xcb_flush(c);
    EXPECT_TRUE(trustBecomes(false));

    setRootCheck(original);
    xcb_destroy_window(c, stale);
    xcb_flush(c);
    EXPECT_TRUE(trustBecomes(true));
}

TEST_F(X11WindowBackendTest, ABurstOfWindowsIsHeardOnceEachAndOneLaunch) {
    std::vector<platform::ApplicationEvent> launches;
    int32_t burstApp = 0;
    std::map<uint64_t, int> created;
    std::shared_ptr<platform::AXObserver> observer;
    auto subscription = workspace.observeApplications(
        [&](platform::ApplicationEvent e, const platform::RunningApplication& app) {
            if (app.bundleId != "ovrik-burst")
                return;
            launches.push_back(e);
            burstApp = app.pid;
            // Listening from the launch on, as the window registry does.
            auto made = ax.createObserver(app.pid, [&](const AXElement& el, const std::string& n) {
                if (n == "AXWindowCreated")
                    ++created[el.ref];
            });
            ASSERT_EQ(made.error, err::success);
            observer = made.observer;
            ASSERT_EQ(observer->addNotification({app.pid, 0}, "AXWindowCreated"), err::success);
        });
    std::vector<std::string> titles;
    for (int i = 0; i < 30; ++i)
        titles.push_back("ovrik-burst-" + std::to_string(i));
    desk.spawnTestClient("ovrik-burst", "OvrikBurst", {titles[0]});
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return observer != nullptr; }, std::chrono::seconds(5), pump));
    titles.erase(titles.begin());
    auto rest = desk.spawnTestClient("ovrik-burst", "OvrikBurst", titles);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return created.size() >= rest.windows.size(); },
                                        std::chrono::seconds(5), pump));
    for (int i = 0; i < 10; ++i)
        pump();
    for (auto w : rest.windows)
        EXPECT_EQ(created[w], 1) << w;
    EXPECT_EQ(launches, std::vector<platform::ApplicationEvent>{platform::ApplicationEvent::Launched});
    EXPECT_EQ(appOf(rest.windows.back()), burstApp);
}

// The steps of one activation, as the activator takes them within one hold of the server's
// reading: the server is read once, and the manager is asked once to activate the window and
// once to raise it, where each step used to read every window again and ask for the activation
// three times. The window still ends up active.
TEST_F(X11WindowBackendTest, TheStepsOfAnActivationInOneHoldReadOnceAndAskOnce) {
    auto a = desk.spawnXterm("ovrik-hold-a");
    auto b = desk.spawnXterm("ovrik-hold-b");
    desk.activate(a.window);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == a.window; }));
    // A connection of its own hears the requests sent to the manager through the root window.
    xcb_connection_t* listener = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(listener));
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(listener, desk.root(), XCB_CW_EVENT_MASK, &mask);
    x11::xcbReply(xcb_get_input_focus_reply(listener, xcb_get_input_focus(listener), nullptr));
    const int32_t app = appOf(b.window);
    const AXElement element{app, b.window};
    const uint64_t readingsBefore = server.readingCount();
    {
        const auto held = server.holdReading();
        auto process = server.processForPid(app);
        ASSERT_TRUE(process);
        EXPECT_TRUE(server.setFrontProcess(*process, b.window, 0));
        EXPECT_TRUE(server.postEventRecord(*process, {}));
        EXPECT_TRUE(server.postEventRecord(*process, {}));
        EXPECT_EQ(ax.performAction(element, "AXRaise"), err::success);
        EXPECT_EQ(ax.setAttributeValue(element, "AXMain", true), err::success);
        EXPECT_EQ(ax.setAttributeValue(element, "AXFocused", true), err::success);
    }
    EXPECT_EQ(server.readingCount() - readingsBefore, 1u);
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == b.window; }));
    // Every request went before the manager made the window active.
    x11::xcbReply(xcb_get_input_focus_reply(listener, xcb_get_input_focus(listener), nullptr));
    std::map<xcb_atom_t, int> asked;
    while (auto* ev = xcb_poll_for_event(listener)) {
        if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
            if (m->window == b.window)
                ++asked[m->type];
        }
        std::free(ev);
    }
    xcb_disconnect(listener);
    EXPECT_EQ(asked[desk.atom("_NET_ACTIVE_WINDOW")], 1);
    EXPECT_EQ(asked[desk.atom("_NET_RESTACK_WINDOW")], 1);
}

// The end of a switch reads the server before its overlay goes, and the activation's steps run
// on another thread from that reading: none of them reads the server again, and the window still
// becomes active. Within a hold the current desktop and the desktop count come from the reading
// too (a desktop switch after it shows once the hold is gone), as does the active window the
// request names.
TEST_F(X11WindowBackendTest, AnActivationHeldOnAReadingMadeElsewhereAsksTheServerNothingMore) {
    auto a = desk.spawnXterm("ovrik-carry-a");
    auto b = desk.spawnXterm("ovrik-carry-b");
    desk.setDesktop(0);
    desk.activate(a.window);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == a.window; }));
    const int32_t app = appOf(b.window);
    const AXElement element{app, b.window};
    const auto reading = server.currentReading();
    ASSERT_TRUE(reading);
    const uint64_t readingsBefore = server.readingCount();
    std::thread([&] {
        const auto held = server.holdReading(reading);
        EXPECT_EQ(server.currentSpace(x11::X11WindowServer::kDisplayIdentifier), 1u);
        ASSERT_EQ(server.managedDisplaySpaces().size(), 1u);
        EXPECT_EQ(server.managedDisplaySpaces()[0].spaces.size(), 4u);
        auto process = server.processForPid(app);
        ASSERT_TRUE(process);
        EXPECT_TRUE(server.setFrontProcess(*process, b.window, 0));
        EXPECT_EQ(ax.performAction(element, "AXRaise"), err::success);
        EXPECT_EQ(ax.setAttributeValue(element, "AXMain", true), err::success);
    }).join();
    EXPECT_EQ(server.readingCount(), readingsBefore);
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == b.window; }));

    {
        const auto held = server.holdReading();
        EXPECT_EQ(server.currentSpace(x11::X11WindowServer::kDisplayIdentifier), 1u);
        desk.setDesktop(1);
        ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.currentDesktop() == 1; }));
        EXPECT_EQ(server.currentSpace(x11::X11WindowServer::kDisplayIdentifier), 1u);
    }
    EXPECT_EQ(server.currentSpace(x11::X11WindowServer::kDisplayIdentifier), 2u);
    desk.setDesktop(0);
}
