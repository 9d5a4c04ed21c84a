// One contract, two runtimes: the virtual one the tests use and the Qt one the program uses.
#include "platform/qt/QtRuntime.h"
#include "platform/sim/SimRuntime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace ovrik;
using platform::millis;

namespace {

// Keeps the virtual runtime in rt for the fixture's whole test, while make() hands out a separate
// fresh runtime to tests that must destroy one inside a scope.
struct SimHarness {
    static std::shared_ptr<platform::Runtime> make() { return std::make_shared<sim::SimRuntime>(); }
    std::shared_ptr<sim::SimRuntime> rt = std::make_shared<sim::SimRuntime>();
    platform::Runtime& runtime() { return *rt; }
    // Lets time pass until `done` holds or `limit` has gone by.
    template <class P> bool runUntil(P done, platform::Duration limit = millis(2000)) {
        // Time moves in 1 ms steps, so the default 2000 ms limit allows at most 2000 advances;
        // done() is checked once more after the loop so a condition reached on the last step still
        // counts.
        auto end = rt->now() + limit;
        while (!done() && rt->now() < end)
            rt->advance(millis(1));
        return done();
    }
};

// Runs the real Qt runtime, so waiting means pumping the calling thread's event loop against
// wall-clock time rather than moving a virtual clock.
struct QtHarness {
    static std::shared_ptr<platform::Runtime> make() { return std::make_shared<qt::QtRuntime>(); }
    qt::QtRuntime rt;
    platform::Runtime& runtime() { return rt; }
    template <class P> bool runUntil(P done, platform::Duration limit = millis(2000)) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.nsecsElapsed() < limit.count()) {
            // Each pass handles pending events for up to 5 ms, then sleeps 200 µs so work on other
            // threads can progress before done() is checked again.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
};

// Each test owns one harness, and the typed suite runs every test body once with SimHarness and
// once with QtHarness.
template <class H> class RuntimeContract : public ::testing::Test {
protected:
    H h;
};

using Harnesses = ::testing::Types<SimHarness, QtHarness>;
TYPED_TEST_SUITE(RuntimeContract, Harnesses);

} // namespace

TYPED_TEST(RuntimeContract, MainQueueRunsLaterInSubmissionOrder) {
    auto& rt = this->h.runtime();
    std::vector<int> order;
    rt.main().async([&] { order.push_back(1); });
    rt.main().async([&] {
        EXPECT_TRUE(rt.main().isCurrent());
        order.push_back(2);
    });
    // Both tasks are queued from the main thread itself, so an inline run would already have
    // filled order here.
    EXPECT_TRUE(order.empty()) << "async must never run inline";
    ASSERT_TRUE(this->h.runUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// The cancelled item is due at 30 ms, before the 40 ms task used as the signal to stop waiting; by
// then a cancelled task that still ran would have set cancelledRan. MonoTime{} marks not yet run.
TYPED_TEST(RuntimeContract, DelayedWorkWaitsAndCancelledWorkNeverRuns) {
    auto& rt = this->h.runtime();
    auto start = rt.clock().now();
    platform::MonoTime ranAt{};
    bool cancelledRan = false;
    auto item = platform::makeWorkItem([&] { cancelledRan = true; });
    rt.main().asyncAfter(millis(30), item);
    rt.main().asyncAfter(millis(40), [&] { ranAt = rt.clock().now(); });
    item->cancel();
    ASSERT_TRUE(this->h.runUntil([&] { return ranAt != platform::MonoTime{}; }));
    EXPECT_GE(ranAt - start, millis(40));
    EXPECT_FALSE(cancelledRan);
}

TYPED_TEST(RuntimeContract, SerialQueueRunsOneTaskAtATimeAndHopsBack) {
    auto& rt = this->h.runtime();
    auto q = rt.makeSerialQueue("com.fennmoor.ovrik.test");
    EXPECT_EQ(q->label(), "com.fennmoor.ovrik.test");
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> inside{0}, maxInside{0};
    std::atomic<bool> hopped{false};
    // Each task sleeps 2 ms while counted in inside, which widens the window in which a second
    // task would push maxInside above 1.
    for (int i = 0; i < 5; ++i) {
        q->async([&, i] {
            int n = ++inside;
            maxInside = std::max(maxInside.load(), n);
            EXPECT_TRUE(q->isCurrent());
            EXPECT_FALSE(rt.main().isCurrent());
            rt.clock().sleep(millis(2));
            {
                // The Qt runtime runs these tasks off the main thread, so order is filled under a
                // lock.
                std::lock_guard lock(m);
                order.push_back(i);
            }
            --inside;
            // Only the last task hops to main, so hopped turning true means all five have
            // finished.
            if (i == 4)
                rt.main().async([&] { hopped = rt.main().isCurrent(); });
        });
    }
    ASSERT_TRUE(this->h.runUntil([&] { return hopped.load(); }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(maxInside.load(), 1);
}

TYPED_TEST(RuntimeContract, SleepOnABackgroundQueueLetsTimePass) {
    auto& rt = this->h.runtime();
    auto q = rt.makeSerialQueue("sleeper");
    // Zero means the task has not finished; with 25 ms slept the stored count is never zero.
    std::atomic<long long> slept{0};
    q->async([&] {
        auto before = rt.clock().now();
        rt.clock().sleep(millis(25));
        slept = (rt.clock().now() - before).count();
    });
    ASSERT_TRUE(this->h.runUntil([&] { return slept.load() != 0; }));
    EXPECT_GE(slept.load(), millis(25).count());
}

TYPED_TEST(RuntimeContract, ConcurrentQueueRunsEverything) {
    auto& rt = this->h.runtime();
    auto q = rt.makeConcurrentQueue("registry");
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i)
        q->async([&] { ++done; });
    ASSERT_TRUE(this->h.runUntil([&] { return done.load() == 20; }));
}

// The repeating timer ticks every 10 ms; the one-shot is due at 5 ms and must have fired exactly
// once by the time three ticks have passed.
TYPED_TEST(RuntimeContract, TimersRepeatUntilInvalidatedAndOneShotsFireOnce) {
    auto& rt = this->h.runtime();
    int ticks = 0, once = 0;
    platform::TimerPtr t = rt.scheduleTimer(millis(10), true, millis(1), [&] { ++ticks; });
    auto o = rt.scheduleTimer(millis(5), false, platform::Duration::zero(), [&] { ++once; });
    ASSERT_TRUE(this->h.runUntil([&] { return ticks >= 3; }));
    t->invalidate();
    EXPECT_FALSE(t->isValid());
    int at = ticks;
    // 60 ms spans six 10 ms periods, so a timer that survived invalidate() would tick at least
    // once here.
    bool moreTicks = this->h.runUntil([&] { return ticks > at; }, millis(60));
    EXPECT_FALSE(moreTicks);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(o->isValid());
}

TYPED_TEST(RuntimeContract, WorkStillWaitingWhenTheRuntimeGoesNeverRunsAndLetsGo) {
    auto held = std::make_shared<int>(0);
    std::atomic<bool> ran{false};
    {
        auto rt = TypeParam::make();
        rt->main().async([held, &ran] { ran = true; });
        rt->main().asyncAfter(millis(5), [held, &ran] { ran = true; });
        std::thread([&] { rt->main().asyncAfter(millis(5), [held, &ran] { ran = true; }); }).join();
    }
    // A use count of 1 means every task's captured copy of held was released together with the
    // runtime.
    EXPECT_EQ(held.use_count(), 1);
    // The fixture's harness then runs for 30 ms, giving any work that outlived its runtime a
    // chance to show up.
    EXPECT_FALSE(this->h.runUntil([&] { return ran.load(); }, millis(30)));
}

// Only the Qt runtime has tasks that run while it goes: the virtual one runs them when told.
TEST(QtRuntimeTest, ATaskStillRunningWhenItGoesFinishesFirst) {
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        qt::QtRuntime rt;
        auto queue = rt.makeSerialQueue("last-owner");
        // The queue pointer is moved into the task, so the call goes through a plain reference
        // taken beforehand.
        auto& raw = *queue;
        // The task holds the last reference to its own queue, as an object whose task keeps it
        // alive does.
        raw.async([queue = std::move(queue), started, finished, &clock = rt.clock()] {
            *started = true;
            clock.sleep(millis(30));
            *finished = true;
        });
        // Waiting for the task to start makes the runtime go while the task is mid-sleep; finished
        // being true afterwards shows the runtime's destruction waited for it.
        while (!*started)
            std::this_thread::yield();
    }
    EXPECT_TRUE(*finished);
}
