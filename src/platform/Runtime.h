#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace ovrik::platform {

using Duration = std::chrono::nanoseconds;
// Monotonic time since an arbitrary origin fixed when the runtime starts.
using MonoTime = std::chrono::nanoseconds;
using Task = std::function<void()>;

inline constexpr Duration seconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}
inline constexpr Duration millis(long long ms) {
    return std::chrono::milliseconds(ms);
}
inline double toSeconds(Duration d) {
    return std::chrono::duration<double>(d).count();
}

// A block that can be cancelled before it runs; cancelling a running or finished item is harmless.
class WorkItem {
public:
    explicit WorkItem(Task task) : task_(std::move(task)) {}
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    void perform() {
        if (!cancelled_.load() && task_)
            task_();
    }

private:
    Task task_;
    std::atomic<bool> cancelled_{false};
};
using WorkItemPtr = std::shared_ptr<WorkItem>;

inline WorkItemPtr makeWorkItem(Task task) {
    return std::make_shared<WorkItem>(std::move(task));
}

// A queue of work. Serial queues run one task at a time in submission order (among tasks that
// are due); the concurrent queue may run several at once.
class Queue {
public:
    virtual ~Queue() = default;
    virtual const std::string& label() const = 0;
    // Runs `task` once `delay` has passed (zero: as soon as possible).
    virtual void enqueue(Duration delay, Task task) = 0;
    // True while the calling code runs as a task of this queue.
    virtual bool isCurrent() const = 0;

    void async(Task task) { enqueue(Duration::zero(), std::move(task)); }
    void asyncAfter(Duration delay, Task task) { enqueue(delay, std::move(task)); }
    void async(const WorkItemPtr& item) {
        enqueue(Duration::zero(), [item] { item->perform(); });
    }
    void asyncAfter(Duration delay, const WorkItemPtr& item) {
        enqueue(delay, [item] { item->perform(); });
    }
};
using QueuePtr = std::shared_ptr<Queue>;

// A timer on the main queue. Invalidating stops it for good.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};
using TimerPtr = std::shared_ptr<Timer>;

class Clock {
public:
    virtual ~Clock() = default;
    virtual MonoTime now() const = 0;
    // Wall-clock time, for dates that are stored or compared across runs.
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    // Blocks the calling queue for `d`. Only background queues sleep.
    virtual void sleep(Duration d) = 0;
};

class Runtime {
public:
    virtual ~Runtime() = default;
    virtual Queue& main() = 0;
    virtual QueuePtr makeSerialQueue(const std::string& label) = 0;
    virtual QueuePtr makeConcurrentQueue(const std::string& label) = 0;
    // A timer that fires on the main queue every `interval` (or once when !repeats). The
    // tolerance lets the system coalesce wake-ups; it never makes the timer fire early.
    virtual TimerPtr scheduleTimer(Duration interval, bool repeats, Duration tolerance, Task task) = 0;
    virtual Clock& clock() = 0;
};

} // namespace ovrik::platform
