#pragma once

#include "platform/Runtime.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace ovrik::qt {

// A queue served by its own worker threads: one thread makes it serial, several concurrent.
// Delayed tasks wait in due order; a task submitted later but due earlier runs first.
class ThreadQueue : public platform::Queue {
public:
    ThreadQueue(std::string label, int threads);
    ~ThreadQueue() override;
    const std::string& label() const override { return label_; }
    void enqueue(platform::Duration delay, platform::Task task) override;
    bool isCurrent() const override;

private:
    void work();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // (due, sequence) keeps submission order among tasks due at the same instant.
    std::map<std::pair<std::chrono::steady_clock::time_point, unsigned long long>, platform::Task> tasks_;
    unsigned long long seq_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace ovrik::qt
