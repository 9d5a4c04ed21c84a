#include "RegistryTestDesktop.h"

using namespace ovrik;
using platform::AXErrorCode::success;
using sim::SimDesktop;

namespace {
// An observer of an application the registry does not track, so only the observer's own
// subscriptions are counted.
class AppWindowObserverTest : public test::RegistryTest {
protected:
    static constexpr int32_t other = 200;
    std::shared_ptr<AppWindowObserver> observer;

    void SetUp() override {
        RegistryTest::SetUp();
        t.desktop->addProcess(other, "com.example.other", "Other");
        for (uint32_t wid : {5u, 6u})
            t.desktop->addWindow(wid, other, 11, "W");
        observer = AppWindowObserver::make(other, registry, t.ax);
        ASSERT_TRUE(observer);
    }
    size_t subscriptions() const { return t.desktop->subscriptionCount(other); }
    static platform::AXElement element(uint32_t wid) { return SimDesktop::windowElement(other, wid); }
};
} // namespace

TEST_F(AppWindowObserverTest, SubscribesTheApplicationAndEachWindowOnce) {
    EXPECT_EQ(subscriptions(), 3u);
    observer->observeWindow(5, element(5));
    EXPECT_EQ(subscriptions(), 3u + 4u);
    observer->observeWindow(5, element(6)); // same number, other element: left as it was
    EXPECT_EQ(subscriptions(), 3u + 4u);
    observer->unobserveWindow(5);
    EXPECT_EQ(subscriptions(), 3u);
    observer->unobserveWindow(5);
    EXPECT_EQ(subscriptions(), 3u);
}

TEST_F(AppWindowObserverTest, AlreadyRegisteredNotificationsCountAsSubscribed) {
    observer->observeWindow(5, element(5));
    observer->observeWindow(6, element(5)); // every registration answers "already registered"
    EXPECT_EQ(subscriptions(), 3u + 4u);    // nothing rolled back
    observer->unobserveWindow(6);           // 6 was recorded: removing it removes them
    EXPECT_EQ(subscriptions(), 3u);
}

TEST_F(AppWindowObserverTest, APartialSubscriptionIsRolledBackAndTriedAgainLater) {
    t.desktop->injectFailure("addNotification");
    observer->observeWindow(5, element(5));
    EXPECT_EQ(subscriptions(), 3u);
    observer->observeWindow(5, element(5));
    EXPECT_EQ(subscriptions(), 3u + 4u);
}

TEST_F(AppWindowObserverTest, InvalidatingEndsEverythingForGood) {
    observer->observeWindow(5, element(5));
    observer->invalidate();
    EXPECT_EQ(subscriptions(), 0u);
    observer->observeWindow(6, element(6));
    observer->unobserveWindow(5);
    EXPECT_EQ(subscriptions(), 0u);
}

TEST_F(AppWindowObserverTest, DestroyingUnsubscribesSoQueuedDeliveriesGoNowhere) {
    observer->observeWindow(5, element(5));
    t.desktop->notify(element(5), "AXTitleChanged", element(5)); // queued on the main queue
    observer.reset();
    EXPECT_EQ(subscriptions(), 0u);
    t.rt->runDue(); // must not reach the destroyed object (the sanitizer build sees it if it does)
}

TEST_F(AppWindowObserverTest, NoticesAfterTheRegistryIsGoneAreIgnored) {
    registry.reset();
    observer->observeWindow(5, element(5));
    t.desktop->removeWindow(5);
    t.rt->runDue();
    // Delivered, but with nobody to tell the subscription stays (only a registry removes it).
    EXPECT_EQ(subscriptions(), 3u + 4u);
}
