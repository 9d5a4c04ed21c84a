/*
 * Checks the virtual runtime's scheduling on its own: tasks from all queues run in due-time order
 * with ties kept in submission order, the clock moves only through advance, runDue or a task's
 * sleep, and runNext lets a test pick which queue's task runs next.
 */
#include "platform/sim/SimRuntime.h"

#include <gtest/gtest.h>

using namespace ovrik;
using platform::millis;

TEST(SimRuntime, RunsEarliestDueTaskFirstWithTiesInSubmissionOrder) {
    auto rt = std::make_shared<sim::SimRuntime>();
    auto bg = rt->makeSerialQueue("bg");
    std::vector<std::string> order;
    rt->main().asyncAfter(millis(20), [&] { order.push_back("main20"); });
    bg->asyncAfter(millis(10), [&] { order.push_back("bg10"); });
    rt->main().async([&] { order.push_back("main0"); });
    bg->async([&] { order.push_back("bg0"); });
    // At 15 ms the 20 ms task is not due; main0 and bg0, both due at 0, run in the order they were
    // submitted, and bg10 runs after them.
    rt->advance(millis(15));
    EXPECT_EQ(order, (std::vector<std::string>{"main0", "bg0", "bg10"}));
    EXPECT_EQ(rt->now(), millis(15));
    rt->advance(millis(5));
    EXPECT_EQ(order.back(), "main20");
}

TEST(SimRuntime, SleepHoldsTheQueueAndMovesTheClock) {
    auto rt = std::make_shared<sim::SimRuntime>();
    auto bg = rt->makeSerialQueue("scan");
    platform::MonoTime sawAfterSleep{};
    bg->async([&] {
        rt->clock().sleep(millis(120));
        sawAfterSleep = rt->clock().now();
        rt->main().async([&] { EXPECT_TRUE(rt->main().isCurrent()); });
    });
    // One runDue runs the background task, whose 120 ms sleep moves the virtual clock, and also
    // the main task it queued, which leaves nothing pending.
    rt->runDue();
    EXPECT_EQ(sawAfterSleep, millis(120));
    EXPECT_EQ(rt->pendingCount(), 0u);
}

TEST(SimRuntime, RunNextInterleavesOneQueue) {
    auto rt = std::make_shared<sim::SimRuntime>();
    auto scan = rt->makeSerialQueue("scan");
    std::vector<int> order;
    scan->async([&] { order.push_back(1); });
    rt->main().async([&] { order.push_back(2); });
    // Main was submitted second but runs first, because runNext selects the queue by its label
    // instead of by submission order; it returns false once that queue is empty.
    EXPECT_TRUE(rt->runNext("main"));
    EXPECT_TRUE(rt->runNext("scan"));
    EXPECT_FALSE(rt->runNext("scan"));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}
