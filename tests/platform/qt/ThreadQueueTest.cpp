#include "platform/qt/ThreadQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace ovrik::qt {
namespace {

using namespace std::chrono_literals;

// Fulfils a promise when the thread it was first touched on ends, after that thread's loop
// has returned.
struct ThreadEnd {
    std::promise<void>* ended = nullptr;
    ~ThreadEnd() {
        if (ended)
            ended->set_value();
    }
};
thread_local ThreadEnd threadEnd;

struct LastOwnerCase {
    const char* name;
    int threads;
    // Whether the task lets go of the queue in its body or only when its captures die.
    bool dropInBody;
};

void PrintTo(const LastOwnerCase& c, std::ostream* os) {
    *os << c.name;
}

class ThreadQueueLastOwner : public ::testing::TestWithParam<LastOwnerCase> {};

// An object whose last owner is a task of the queue it works on (the window activator is one)
// destroys the queue from that queue's own worker. The worker must finish without touching the
// queue it served, and end.
TEST_P(ThreadQueueLastOwner, WorkerWindsDownAfterItsOwnTaskDestroyedTheQueue) {
    const auto& c = GetParam();
    std::promise<void> ended;
    std::promise<bool> sawItself;
    {
        auto queue = std::make_shared<ThreadQueue>(c.name, c.threads);
        queue->enqueue(platform::Duration::zero(),
                       [q = queue, drop = c.dropInBody, &ended, &sawItself]() mutable {
                           threadEnd.ended = &ended;
                           sawItself.set_value(q->isCurrent());
                           if (drop)
                               q.reset();
                       });
    }
    ASSERT_EQ(ended.get_future().wait_for(5s), std::future_status::ready) << "the worker never ended";
    EXPECT_TRUE(sawItself.get_future().get());
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadQueueLastOwner,
                         ::testing::Values(LastOwnerCase{"serial_body", 1, true},
                                           LastOwnerCase{"serial_captures", 1, false},
                                           LastOwnerCase{"concurrent_body", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ovrik::qt
