/*
 * Implements the virtual-time runtime. SimQueue forwards tasks to submit(), which stamps each one
 * with a due time and a sequence number. runOne() picks the earliest due task across live queues,
 * moves the clock to it and runs it while marking its queue as running. SimTimer re-enqueues
 * itself on the main queue, and SimClock reads and sleeps on the runtime's clock. Queues are held
 * weakly, so a queue its owner drops disappears together with its pending tasks.
 */
#include "platform/sim/SimRuntime.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace ovrik::sim {

class SimRuntime::SimQueue : public platform::Queue {
public:
    SimQueue(SimRuntime* rt, std::string label) : rt_(rt), label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    void enqueue(Duration delay, platform::Task task) override {
        // The runtime's destructor nulls rt_, so tasks enqueued afterwards on a surviving queue
        // are dropped.
        if (rt_)
            rt_->submit(this, delay, std::move(task));
    }
    bool isCurrent() const override { return rt_ && rt_->runsOn(this); }

    SimRuntime* rt_;
    std::string label_;
    std::deque<Entry> tasks;
};

class SimRuntime::SimTimer : public platform::Timer, public std::enable_shared_from_this<SimTimer> {
public:
    SimTimer(SimRuntime* rt, Duration interval, bool repeats, platform::Task task)
        : rt_(rt), interval_(interval), repeats_(repeats), task_(std::move(task)) {}
    void invalidate() override {
        valid_ = false;
        task_ = nullptr;
    }
    bool isValid() const override { return valid_; }
    void arm(Duration delay) {
        std::weak_ptr<SimTimer> weak = shared_from_this();
        // The task captures only a weak pointer, so a timer released by its owner stops firing
        // without invalidate().
        rt_->main_->enqueue(delay, [weak] {
            auto self = weak.lock();
            if (!self || !self->valid_)
                return;
            if (self->repeats_)
                self->arm(std::max(self->interval_, Duration(1)));
            else
                self->valid_ = false;
            // The task is copied first, so an invalidate() inside it, which clears task_, does not
            // destroy the function that is running.
            auto task = self->task_;
            if (task)
                task();
        });
    }

private:
    SimRuntime* rt_;
    Duration interval_;
    bool repeats_;
    platform::Task task_;
    bool valid_ = true;
};

class SimRuntime::SimClock : public platform::Clock {
public:
    explicit SimClock(SimRuntime* rt) : rt_(rt) {}
    MonoTime now() const override { return rt_->now(); }
    std::chrono::system_clock::time_point wallNow() const override { return rt_->wallNow(); }
    void sleep(Duration d) override { rt_->sleepFor(d); }

private:
    SimRuntime* rt_;
};

SimRuntime::SimRuntime()
    : wallEpoch_(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}),
      main_(std::make_shared<SimQueue>(this, "main")), clock_(std::make_unique<SimClock>(this)) {
    queues_.push_back(main_);
}

SimRuntime::~SimRuntime() {
    for (auto& w : queues_)
        if (auto q = w.lock())
            q->rt_ = nullptr;
}

platform::Queue& SimRuntime::main() {
    return *main_;
}

platform::QueuePtr SimRuntime::makeSerialQueue(const std::string& label) {
    auto q = std::make_shared<SimQueue>(this, label);
    queues_.push_back(q);
    return q;
}

platform::QueuePtr SimRuntime::makeConcurrentQueue(const std::string& label) {
    return makeSerialQueue(label);
}

// The tolerance is ignored; the first firing is due one interval from now.
platform::TimerPtr SimRuntime::scheduleTimer(Duration interval, bool repeats, Duration, platform::Task task) {
    auto t = std::make_shared<SimTimer>(this, interval, repeats, std::move(task));
    t->arm(interval);
    return t;
}

platform::Clock& SimRuntime::clock() {
    return *clock_;
}

std::chrono::system_clock::time_point SimRuntime::wallNow() const {
    return wallEpoch_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(now_);
}

void SimRuntime::submit(SimQueue* q, Duration delay, platform::Task task) {
    // Negative delays count as zero. seq_ breaks ties between equal due times, so tasks due
    // together run in submission order across all queues.
    q->tasks.push_back(Entry{now_ + std::max(delay, Duration::zero()), seq_++, std::move(task)});
}

bool SimRuntime::runsOn(const SimQueue* q) const {
    return std::find(running_.begin(), running_.end(), q) != running_.end();
}

std::string SimRuntime::currentLabel() const {
    return running_.empty() ? std::string() : running_.back()->label();
}

bool SimRuntime::runOne(MonoTime limit, SimQueue* only) {
    SimQueue* best = nullptr;
    size_t bestIndex = 0;
    std::erase_if(queues_, [](const std::weak_ptr<SimQueue>& w) { return w.expired(); });
    for (auto& w : queues_) {
        auto q = w.lock();
        if (only && q.get() != only)
            continue;
        for (size_t i = 0; i < q->tasks.size(); ++i) {
            const Entry& e = q->tasks[i];
            if (e.due > limit)
                continue;
            if (!best || e.due < best->tasks[bestIndex].due ||
                (e.due == best->tasks[bestIndex].due && e.seq < best->tasks[bestIndex].seq)) {
                best = q.get();
                bestIndex = i;
            }
        }
    }
    if (!best)
        return false;
    Entry e = std::move(best->tasks[bestIndex]);
    best->tasks.erase(best->tasks.begin() + static_cast<long>(bestIndex));
    // The clock never moves backward. A task due before now_ (for example after a sleep pushed the
    // clock on) runs at the current time.
    if (e.due > now_)
        now_ = e.due;
    // Keep the queue alive while its task runs, even if the owner lets go of it.
    std::shared_ptr<SimQueue> keep;
    for (auto& w : queues_)
        if (auto q = w.lock(); q.get() == best)
            keep = q;
    // running_ is a stack, since a task may itself run further tasks. The Pop guard pops it even
    // if the task throws.
    running_.push_back(best);
    struct Pop {
        std::vector<const SimQueue*>& r;
        ~Pop() { r.pop_back(); }
    } pop{running_};
    e.task();
    return true;
}

void SimRuntime::advance(Duration d) {
    MonoTime target = now_ + d;
    while (runOne(target, nullptr)) {
        // For example, advance(5ms) with a task due at 4ms that sleeps 3ms leaves now_ at 7ms. The
        // target then becomes 7ms, so tasks due by 7ms still run.
        if (now_ > target)
            target = now_; // a sleep pushed time past the target
    }
    if (now_ < target)
        now_ = target;
}

bool SimRuntime::runNext(const std::string& label) {
    for (auto& w : queues_) {
        auto q = w.lock();
        if (q && q->label() == label && !q->tasks.empty())
            return runOne(MonoTime(std::numeric_limits<MonoTime::rep>::max()), q.get());
    }
    return false;
}

void SimRuntime::advanceUntilIdle(Duration limit) {
    MonoTime end = now_ + limit;
    // Stops once nothing is pending or the earliest task is due after now + limit. Unlike
    // advance(), it leaves the clock at the last task run.
    while (pendingCount() > 0 && runOne(end, nullptr)) {
    }
}

size_t SimRuntime::pendingCount() const {
    size_t n = 0;
    for (auto& w : queues_)
        if (auto q = w.lock())
            n += q->tasks.size();
    return n;
}

size_t SimRuntime::pendingCount(const std::string& label) const {
    size_t n = 0;
    for (auto& w : queues_)
        if (auto q = w.lock(); q && q->label() == label)
            n += q->tasks.size();
    return n;
}

} // namespace ovrik::sim
