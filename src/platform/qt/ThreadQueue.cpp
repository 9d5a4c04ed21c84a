#include "platform/qt/ThreadQueue.h"

namespace ovrik::qt {

namespace {
thread_local const ThreadQueue* currentQueue = nullptr;
}

ThreadQueue::ThreadQueue(std::string label, int threads) : label_(std::move(label)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadQueue::~ThreadQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        // The last owner may let go of the queue from inside one of its own tasks.
        if (t.get_id() == std::this_thread::get_id()) t.detach();
        else if (t.joinable()) t.join();
    }
}

void ThreadQueue::enqueue(platform::Duration delay, platform::Task task) {
    auto due = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::max(delay, platform::Duration::zero()));
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        tasks_.emplace(std::make_pair(due, seq_++), std::move(task));
    }
    wake_.notify_one();
}

bool ThreadQueue::isCurrent() const { return currentQueue == this; }

void ThreadQueue::work() {
    currentQueue = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = tasks_.begin();
        auto due = first->first.first;
        if (due > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, due);
            continue;
        }
        platform::Task task = std::move(first->second);
        tasks_.erase(first);
        lock.unlock();
        task();
        task = nullptr; // release captures before taking the lock again
        lock.lock();
    }
}

} // namespace ovrik::qt
