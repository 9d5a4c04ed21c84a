#include "platform/qt/ThreadQueue.h"

namespace ovrik::qt {

namespace {
thread_local const void* currentState = nullptr;
}

ThreadQueue::ThreadQueue(std::string label, int threads)
    : label_(std::move(label)), state_(std::make_shared<State>()) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back(&ThreadQueue::work, state_);
}

ThreadQueue::~ThreadQueue() {
    // Tasks still waiting die here, on the destroying thread, after the lock is let go: their
    // captures may own things whose destruction enqueues again.
    decltype(state_->tasks) dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->tasks);
    }
    state_->wake.notify_all();
    dropped.clear();
    for (auto& t : threads_) {
        // Destroyed from inside one of its own tasks: that worker cannot wait for itself; it
        // finishes on its own, keeping the state alive until it has.
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else if (t.joinable())
            t.join();
    }
}

void ThreadQueue::enqueue(platform::Duration delay, platform::Task task) {
    auto due =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::max(delay, platform::Duration::zero()));
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping)
            return;
        state_->tasks.emplace(std::make_pair(due, state_->seq++), std::move(task));
    }
    state_->wake.notify_one();
}

void ThreadQueue::stop(State& state) {
    decltype(state.tasks) dropped;
    {
        std::unique_lock lock(state.mutex);
        state.stopping = true;
        dropped.swap(state.tasks);
        state.wake.notify_all();
        state.finished.wait(lock, [&] { return state.running == 0; });
    }
    // As in the destructor: captures die outside the lock.
    dropped.clear();
}

bool ThreadQueue::isCurrent() const {
    return currentState == state_.get();
}

void ThreadQueue::work(std::shared_ptr<State> state) {
    currentState = state.get();
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (state->stopping)
            return;
        if (state->tasks.empty()) {
            state->wake.wait(lock);
            continue;
        }
        auto first = state->tasks.begin();
        auto due = first->first.first;
        if (due > std::chrono::steady_clock::now()) {
            state->wake.wait_until(lock, due);
            continue;
        }
        platform::Task task = std::move(first->second);
        state->tasks.erase(first);
        ++state->running;
        lock.unlock();
        task();
        task = nullptr; // release captures before taking the lock again
        lock.lock();
        --state->running;
        state->finished.notify_all();
    }
}

} // namespace ovrik::qt
