// The window server, accessibility and workspace backends against openbox and real xterms.
#include "e2e/XDesktop.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ovrik;
using platform::AXElement;
namespace err = platform::AXErrorCode;

namespace {

// Members are built in declaration order, so the desktop and the Qt runtime exist before the
// connection opens, and the server, accessibility and workspace backends all share that one
// connection; SetUp stops the test early if the connection could not be opened.
class X11WindowBackendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(conn); }
    test::XDesktop desk;
    qt::QtRuntime rt;
    std::shared_ptr<x11::X11Connection> conn = x11::X11Connection::open(rt);
    x11::X11WindowServer server{conn};
    x11::X11Accessibility ax{conn};
    x11::X11Workspace workspace{conn, nullptr};
};

// Linear search by equality, used to check whether a window id appears in the lists the backends
// return.
template <class T> bool contains(const std::vector<T>& v, const T& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Builds a token with the pid in bytes 0 to 3 and the id in bytes 12 to 19, each least significant
// byte first, leaving every other byte zero; for example pid 0x1234 gives t[0]=0x34 and t[1]=0x12.
platform::RemoteToken token(int32_t pid, uint64_t id) {
    platform::RemoteToken t{};
    for (int i = 0; i < 4; ++i) t[i] = static_cast<uint8_t>(uint32_t(pid) >> (8 * i));
    for (int i = 0; i < 8; ++i) t[12 + i] = static_cast<uint8_t>(id >> (8 * i));
    return t;
}

} // namespace

// Windows are placed on desktops 0 and 1; the four reported space ids start at 1, so desktop 1 is
// space 2, which is why asking for space 2 alone returns b but not a.
TEST_F(X11WindowBackendTest, ListsWindowsOfEveryDesktopAsRecords) {
    auto a = desk.spawnXterm("ovrik-ws-a", 0);
    auto b = desk.spawnXterm("ovrik-ws-b", 1);
    // The test desktop is expected to show a single display holding all four spaces.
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
    EXPECT_EQ(r.pid, b.pid);
    EXPECT_EQ(r.level, 0);
    // Only this one attribute bit is checked; the other bits may take any value.
    EXPECT_EQ(r.attributes & 0x2, 0x2u);
    EXPECT_EQ(r.parent, 0u);
    EXPECT_EQ(r.title, "ovrik-ws-b");
    ASSERT_TRUE(r.bounds);
    EXPECT_GE(r.bounds->width, 100);
    EXPECT_EQ(server.windowTitleProperty(a.window), "ovrik-ws-a");
}

// AXWindows lists only windows on the current desktop, while a remote token still resolves a
// window on another desktop.
TEST_F(X11WindowBackendTest, AccessibilitySeesTheCurrentDesktopAndTokensReachTheOthers) {
    auto a = desk.spawnXterm("ovrik-ax-a", 0);
    auto far = desk.spawnXterm("ovrik-ax-far", 2);
    ASSERT_TRUE(ax.isProcessTrusted());
    auto windows = ax.copyAttributeValue(ax.applicationElement(a.pid), "AXWindows");
    ASSERT_EQ(windows.error, err::success);
    EXPECT_EQ(std::get<std::vector<AXElement>>(windows.value), (std::vector<AXElement>{{a.pid, a.window}}));
    auto farWindows = ax.copyAttributeValue(ax.applicationElement(far.pid), "AXWindows");
    EXPECT_TRUE(std::get<std::vector<AXElement>>(farWindows.value).empty()) << "only the current desktop";

    // The far process has one window, so id 0 resolves to it and id 1 resolves to nothing.
    auto found = ax.elementFromRemoteToken(token(far.pid, 0));
    ASSERT_TRUE(found);
    EXPECT_EQ(ax.windowNumber(*found), far.window);
    EXPECT_FALSE(ax.elementFromRemoteToken(token(far.pid, 1)));

    AXElement el{a.pid, a.window};
    // Values come back in the order the attribute names were requested, so index 3 is AXMinimized.
    auto multi = ax.copyMultipleAttributeValues(el, {"AXRole", "AXSubrole", "AXTitle", "AXMinimized"});
    ASSERT_TRUE(multi.values);
    EXPECT_EQ(std::get<std::string>((*multi.values)[0]), "AXWindow");
    EXPECT_EQ(std::get<std::string>((*multi.values)[1]), "AXStandardWindow");
    EXPECT_EQ(std::get<std::string>((*multi.values)[2]), "ovrik-ax-a");
    EXPECT_FALSE(std::get<bool>((*multi.values)[3]));
    // Pairing another process's pid with this window is rejected rather than answered.
    EXPECT_EQ(ax.copyAttributeValue(AXElement{far.pid, a.window}, "AXTitle").error, err::invalidElement)
        << "a window answers only for its own process";
}

TEST_F(X11WindowBackendTest, MinimizeRestoreAndCloseThroughElements) {
    auto a = desk.spawnXterm("ovrik-ax-min", 0);
    AXElement el{a.pid, a.window};
    // Reads the minimized state fresh on each call, treating any read error as not minimized.
    auto minimized = [&] {
        auto r = ax.copyAttributeValue(el, "AXMinimized");
        return r.error == err::success && std::get<bool>(r.value);
    };
    EXPECT_EQ(ax.setAttributeValue(el, "AXMinimized", true), err::success);
    // The window manager applies state changes asynchronously, so each check polls with waitFor
    // instead of reading once.
    EXPECT_TRUE(test::XDesktop::waitFor(minimized));
    EXPECT_EQ(ax.setAttributeValue(el, "AXMinimized", false), err::success);
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return !minimized(); }));
    // Restoring is expected to bring the window back into focus as well.
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == a.window; }));
    auto button = ax.copyAttributeValue(el, "AXCloseButton");
    ASSERT_EQ(button.error, err::success);
    EXPECT_EQ(ax.performAction(std::get<AXElement>(button.value), "AXPress"), err::success);
    // After the close button is pressed, the window counts as gone once its title can no longer be
    // read.
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return ax.copyAttributeValue(el, "AXTitle").error == err::invalidElement; }));
}

TEST_F(X11WindowBackendTest, WorkspaceKnowsTheProcessesBehindWindows) {
    auto a = desk.spawnXterm("ovrik-app-a", 0);
    auto b = desk.spawnXterm("ovrik-app-b", 0);
    // The app must be active before the workspace is queried, otherwise isActive and
    // frontmostApplication would not reflect a.
    desk.activate(a.window);
    ASSERT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == a.window; }));
    auto app = workspace.runningApplication(a.pid);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleId, "xterm");
    EXPECT_TRUE(app->isActive);
    auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, a.pid);
    // Both spawned xterms share the bundle id, so the lookup by id finds two processes.
    EXPECT_EQ(workspace.runningApplications("xterm").size(), 2u);
    EXPECT_TRUE(workspace.activate(b.pid));
    EXPECT_TRUE(test::XDesktop::waitFor([&] { return desk.activeWindow() == b.window; }));
    // A launch of a path that does not exist reports failure, while a program found on the search
    // path reports success.
    EXPECT_FALSE(workspace.launch({"/nonexistent/program"}));
    EXPECT_TRUE(workspace.launch({"true"}));
}

TEST_F(X11WindowBackendTest, ObserversHearWindowsComeGoChangeAndTakeFocus) {
    auto a = desk.spawnXterm("ovrik-obs-a", 0);
    std::vector<std::pair<AXElement, std::string>> heard;
    auto result = ax.createObserver(a.pid, [&](const AXElement& e, const std::string& n) { heard.emplace_back(e, n); });
    ASSERT_EQ(result.error, err::success);
    auto& obs = *result.observer;
    // Ref 0 addresses the application itself; nonzero refs address one of its windows.
    AXElement app{a.pid, 0}, win{a.pid, a.window};
    for (const char* n : {"AXWindowCreated", "AXFocusedWindowChanged", "AXApplicationActivated"})
        EXPECT_EQ(obs.addNotification(app, n), err::success);
    for (const char* n : {"AXUIElementDestroyed", "AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized"})
        EXPECT_EQ(obs.addNotification(win, n), err::success);
    // Adding the same notification twice for the same element fails and keeps only the first
    // registration.
    EXPECT_EQ(obs.addNotification(win, "AXTitleChanged"), err::notificationAlreadyRegistered);
    // Each pump runs pending Qt events for up to 5 ms, which is when queued observer callbacks
    // run.
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    // A match needs both the notification name and the element ref, so an event from another
    // window does not count.
    auto heardOf = [&](const std::string& n, uint64_t ref) {
        return std::any_of(heard.begin(), heard.end(), [&](auto& h) { return h.second == n && h.first.ref == ref; });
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
    // Deminiaturizing also refocuses the window, which shows up as a focused-window change for a's
    // window.
    EXPECT_TRUE(waitHeard("AXFocusedWindowChanged", a.window));

    // Another process's windows are not this observer's business.
    auto other = desk.spawnXterm("ovrik-obs-other", 0);
    // A single pump gives any wrongly routed event a chance to arrive before the negative check.
    pump();
    EXPECT_FALSE(heardOf("AXWindowCreated", other.window));
    desk.kill(a);
    // Killing the process removes its window, which the observer reports as an element destroyed.
    EXPECT_TRUE(waitHeard("AXUIElementDestroyed", a.window));
}

TEST_F(X11WindowBackendTest, WorkspaceTellsOfLaunchesAndTerminations) {
    std::vector<std::pair<platform::ApplicationEvent, int32_t>> events;
    auto subscription = workspace.observeApplications(
        [&](platform::ApplicationEvent e, const platform::RunningApplication& app) { events.emplace_back(e, app.pid); });
    auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    auto a = desk.spawnXterm("ovrik-launch", 0);
    // Requiring a count of exactly one also catches a launch that is reported twice.
    EXPECT_TRUE(test::XDesktop::waitFor(
        [&] { return std::count(events.begin(), events.end(), std::pair{platform::ApplicationEvent::Launched, a.pid}) == 1; },
        std::chrono::seconds(5), pump));
    desk.kill(a);
    EXPECT_TRUE(test::XDesktop::waitFor(
        [&] { return std::count(events.begin(), events.end(), std::pair{platform::ApplicationEvent::Terminated, a.pid}) == 1; },
        std::chrono::seconds(5), pump));
    // Resetting the subscription stops the callback, so a later launch must not add to events.
    subscription.reset();
    auto b = desk.spawnXterm("ovrik-launch-unheard", 0);
    // One pump lets any pending event arrive before checking that b went unheard.
    pump();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.second == b.pid; }), 0);
}
