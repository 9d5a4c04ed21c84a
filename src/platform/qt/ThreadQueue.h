#pragma once

#include "platform/Runtime.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ovrik::qt {

// A queue served by its own worker threads: one thread makes it serial, several concurrent.
// Delayed tasks wait in due order; a task submitted later but due earlier runs first.
class ThreadQueue : public platform::Queue {
public:
    // What the workers use. Each worker holds it, so a worker whose own task destroyed the
    // queue (its last owner let go from inside the task) still finds it while it winds down.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        // Signalled each time a task has finished.
        std::condition_variable finished;
        // (due, sequence) keeps submission order among tasks due at the same instant.
        std::map<std::pair<std::chrono::steady_clock::time_point, unsigned long long>, platform::Task> tasks;
        unsigned long long seq = 0;
        int running = 0;
        bool stopping = false;
    };

    ThreadQueue(std::string label, int threads);
    ~ThreadQueue() override;
    const std::string& label() const override { return label_; }
    void enqueue(platform::Duration delay, platform::Task task) override;
    bool isCurrent() const override;

    // The state its workers share, for stop().
    std::weak_ptr<State> state() const { return state_; }
    // Stops a queue for good, even one whose last owner let go from inside a task that still
    // runs: the tasks still waiting are dropped and this returns once none runs. What the
    // runtime does before it goes, as those tasks use it. Not from a task of that queue.
    static void stop(State& state);

private:
    static void work(std::shared_ptr<State> state);

    std::string label_;
    std::shared_ptr<State> state_;
    std::vector<std::thread> threads_;
};

} // namespace ovrik::qt
