#pragma once

#include "platform/Runtime.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace ovrik::test {

// A real-time runtime for tests of backends that post from their own threads: every queue's
// tasks run on the thread that calls pumpUntil(), in due-time order. Tasks may be queued from
// any thread.
class PumpedRuntime : public platform::Runtime {
public:
    PumpedRuntime() : main_(std::make_shared<PumpedQueue>(*this, "main")) {}

    platform::Queue& main() override { return *main_; }
    platform::QueuePtr makeSerialQueue(const std::string& label) override {
        return std::make_shared<PumpedQueue>(*this, label);
    }
    platform::QueuePtr makeConcurrentQueue(const std::string& label) override {
        return std::make_shared<PumpedQueue>(*this, label);
    }
    platform::TimerPtr scheduleTimer(platform::Duration interval, bool repeats, platform::Duration,
                                     platform::Task task) override {
        auto timer = std::make_shared<PumpedTimer>();
        timer->task = std::move(task);
        arm(timer, interval, repeats);
        return timer;
    }
    platform::Clock& clock() override { return clock_; }

    // Runs due tasks until `done()` holds (checked after each task) or `timeout` passes.
    bool pumpUntil(const std::function<bool()>& done, platform::Duration timeout = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::unique_lock lock(mutex_);
            auto now = std::chrono::steady_clock::now();
            if (!tasks_.empty() && tasks_.begin()->first.first <= now) {
                auto task = std::move(tasks_.begin()->second);
                tasks_.erase(tasks_.begin());
                lock.unlock();
                task();
                continue;
            }
            if (now >= deadline)
                return false;
            changed_.wait_until(lock,
                                tasks_.empty() ? deadline : std::min(deadline, tasks_.begin()->first.first));
        }
        return true;
    }
    size_t pendingCount() const {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    class PumpedQueue : public platform::Queue {
    public:
        PumpedQueue(PumpedRuntime& rt, std::string label) : rt_(rt), label_(std::move(label)) {}
        const std::string& label() const override { return label_; }
        void enqueue(platform::Duration delay, platform::Task task) override {
            rt_.submit(this, delay, std::move(task));
        }
        bool isCurrent() const override { return rt_.running_ == this; }

    private:
        PumpedRuntime& rt_;
        std::string label_;
    };
    struct PumpedTimer : platform::Timer {
        std::atomic<bool> valid{true};
        platform::Task task;
        void invalidate() override { valid = false; }
        bool isValid() const override { return valid; }
    };
    class SteadyClock : public platform::Clock {
    public:
        platform::MonoTime now() const override { return std::chrono::steady_clock::now() - origin_; }
        std::chrono::system_clock::time_point wallNow() const override {
            return std::chrono::system_clock::now();
        }
        void sleep(platform::Duration d) override { std::this_thread::sleep_for(d); }

    private:
        TimePoint origin_ = std::chrono::steady_clock::now();
    };

    void submit(PumpedQueue* queue, platform::Duration delay, platform::Task task) {
        std::lock_guard lock(mutex_);
        tasks_.emplace(std::pair{std::chrono::steady_clock::now() + delay, seq_++},
                       [this, queue, task = std::move(task)] {
                           running_ = queue;
                           task();
                           running_ = nullptr;
                       });
        changed_.notify_all();
    }
    void arm(const std::shared_ptr<PumpedTimer>& timer, platform::Duration interval, bool repeats) {
        main_->asyncAfter(interval, [this, weak = std::weak_ptr<PumpedTimer>(timer), interval, repeats] {
            auto t = weak.lock();
            if (!t || !t->valid)
                return;
            if (repeats)
                arm(t, interval, repeats);
            else
                t->valid = false;
            t->task();
        });
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::pair<TimePoint, uint64_t>, platform::Task> tasks_;
    uint64_t seq_ = 0;
    std::shared_ptr<PumpedQueue> main_;
    std::atomic<const platform::Queue*> running_ = nullptr;
    SteadyClock clock_;
};

} // namespace ovrik::test
