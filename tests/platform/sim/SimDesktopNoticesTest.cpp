/*
 * Checks that the simulated desktop delivers accessibility notices and application launches and
 * terminations only to current subscribers, and only when the shared virtual runtime's main queue
 * is run. The fixture builds a desktop on that runtime and puts the accessibility and workspace
 * views over the same desktop.
 */
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

using namespace ovrik;
using sim::SimDesktop;

namespace {
struct Notices {
    std::shared_ptr<sim::SimRuntime> rt = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<SimDesktop> desktop = std::make_shared<SimDesktop>(rt);
    sim::SimAccessibility ax{desktop};
    sim::SimWorkspace workspace{desktop};
    std::vector<std::string> heard;
};
} // namespace

TEST(SimDesktopNotices, ObserversHearWhatTheySubscribedToOnTheMainQueue) {
    Notices n;
    // Display 11 holds window 5 of process 100, the only process the observer is created for.
    n.desktop->addDisplay("main", {11});
    n.desktop->addProcess(100, "com.example.editor", "Editor");
    n.desktop->addWindow(5, 100, 11, "Doc");
    auto made = n.ax.createObserver(100, [&](const platform::AXElement& e, const std::string& name) {
        // The low 32 bits of the element's ref are printed; in the expected strings they give the
        // window id 5.
        n.heard.push_back(name + " " + std::to_string(e.ref & 0xFFFFFFFF));
    });
    ASSERT_TRUE(made.observer);
    auto app = n.ax.applicationElement(100);
    auto window = SimDesktop::windowElement(100, 5);
    EXPECT_EQ(made.observer->addNotification(app, "AXFocusedWindowChanged"), platform::AXErrorCode::success);
    EXPECT_EQ(made.observer->addNotification(window, "AXUIElementDestroyed"), platform::AXErrorCode::success);
    // Repeating a registration is reported as notificationAlreadyRegistered and adds no second
    // subscription.
    EXPECT_EQ(made.observer->addNotification(window, "AXUIElementDestroyed"),
              platform::AXErrorCode::notificationAlreadyRegistered);
    n.desktop->injectFailure("addNotification");
    EXPECT_NE(made.observer->addNotification(window, "AXTitleChanged"), platform::AXErrorCode::success);

    n.desktop->notify(app, "AXFocusedWindowChanged", window);
    // AXWindowCreated was never added, so only two of the three notices reach the callback.
    n.desktop->notify(app, "AXWindowCreated", window); // not subscribed
    n.desktop->removeWindow(5);
    // Notices are queued on the main queue, so nothing is heard until the runtime runs them.
    EXPECT_TRUE(n.heard.empty());
    n.rt->runDue();
    EXPECT_EQ(n.heard, (std::vector<std::string>{"AXFocusedWindowChanged 5", "AXUIElementDestroyed 5"}));

    // Two subscriptions remain: the duplicate add and the add that failed under the injected
    // failure count for nothing.
    EXPECT_EQ(n.desktop->subscriptionCount(100), 2u);
    made.observer.reset();
    // Destroying the observer drops all its subscriptions, so the notice that follows is never
    // heard.
    EXPECT_EQ(n.desktop->subscriptionCount(100), 0u);
    n.desktop->notify(app, "AXFocusedWindowChanged", window);
    n.rt->runDue();
    EXPECT_EQ(n.heard.size(), 2u);

    n.desktop->injectFailure("createObserver");
    EXPECT_FALSE(n.ax.createObserver(100, nullptr).observer);
}

TEST(SimDesktopNotices, LaunchesAndTerminationsReachSubscribersWhileSubscribed) {
    Notices n;
    // Delivery lasts while the returned subscription is alive; after it is reset a later launch
    // queues nothing for this callback.
    auto subscription = n.workspace.observeApplications(
        [&](platform::ApplicationEvent e, const platform::RunningApplication& a) {
            n.heard.push_back((e == platform::ApplicationEvent::Launched ? "launched " : "terminated ") +
                              *a.bundleId);
        });
    n.desktop->addProcess(100, "com.example.editor", "Editor");
    n.desktop->exitProcess(100);
    n.rt->runDue();
    EXPECT_EQ(n.heard,
              (std::vector<std::string>{"launched com.example.editor", "terminated com.example.editor"}));
    subscription.reset();
    n.desktop->addProcess(101, "com.example.term", "Terminal");
    n.rt->runDue();
    EXPECT_EQ(n.heard.size(), 2u);
}
