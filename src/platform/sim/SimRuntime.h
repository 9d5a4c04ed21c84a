#pragma once

#include "platform/Runtime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ovrik::sim {

using platform::Duration;
using platform::MonoTime;

// The virtual-time runtime of the tests. Everything runs on the calling (test) thread; time
// moves only when the test advances it. Each queue is a FIFO of tasks with due times; advancing
// runs the earliest due task of any queue (ties in submission order), setting the clock to its
// due time first. A task that sleeps moves the clock on at once, holding its queue as a thread
// would.
class SimRuntime : public platform::Runtime, public std::enable_shared_from_this<SimRuntime> {
public:
    SimRuntime();
    ~SimRuntime() override;

    platform::Queue& main() override;
    platform::QueuePtr makeSerialQueue(const std::string& label) override;
    platform::QueuePtr makeConcurrentQueue(const std::string& label) override;
    platform::TimerPtr scheduleTimer(Duration interval, bool repeats, Duration tolerance,
                                     platform::Task task) override;
    platform::Clock& clock() override;

    MonoTime now() const { return now_; }
    // Runs every task due up to now + d, then leaves the clock at now + d.
    void advance(Duration d);
    void advanceSeconds(double s) { advance(platform::seconds(s)); }
    // Runs the tasks that are due now, including those they queue without delay.
    void runDue() { advance(Duration::zero()); }
    // Runs the earliest task of the queue with this label, moving the clock to its due time
    // when that is later. False when that queue has nothing pending.
    bool runNext(const std::string& label);
    // Advances until no task is left or `limit` has passed; repeating timers keep it busy
    // until the limit.
    void advanceUntilIdle(Duration limit = platform::seconds(60));
    size_t pendingCount() const;
    size_t pendingCount(const std::string& label) const;
    bool hasPending(const std::string& label) const { return pendingCount(label) > 0; }
    // Where wall-clock time starts; virtual time is added to it.
    void setWallEpoch(std::chrono::system_clock::time_point t) { wallEpoch_ = t; }
    // The label of the queue whose task is running, empty when none.
    std::string currentLabel() const;

    // Internal, used by the queue and timer types.
    struct Entry {
        MonoTime due;
        uint64_t seq;
        platform::Task task;
    };
    class SimQueue;
    class SimTimer;
    class SimClock;
    void submit(SimQueue* q, Duration delay, platform::Task task);
    bool runsOn(const SimQueue* q) const;
    void sleepFor(Duration d) { now_ += d; }
    std::chrono::system_clock::time_point wallNow() const;

private:
    bool runOne(MonoTime limit, SimQueue* only);

    MonoTime now_{0};
    uint64_t seq_ = 0;
    std::chrono::system_clock::time_point wallEpoch_;
    std::shared_ptr<SimQueue> main_;
    std::vector<std::weak_ptr<SimQueue>> queues_;
    std::vector<const SimQueue*> running_;
    std::unique_ptr<SimClock> clock_;
};

} // namespace ovrik::sim
