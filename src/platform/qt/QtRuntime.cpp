#include "platform/qt/QtRuntime.h"

#include "platform/qt/ThreadQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <mutex>
#include <thread>

namespace ovrik::qt {

namespace {
int toMillisCeil(platform::Duration d) {
    if (d <= platform::Duration::zero())
        return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

bool onMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

// Every task and timer of the main queue is bound to the runtime's context object, so none runs
// or keeps what it captured once the runtime is gone: a task left for the application's own
// queue would outlive it, and with it, say, the display connection whose reader posts here.
class QtRuntime::MainQueue : public platform::Queue {
public:
    explicit MainQueue(QObject* context) : context_(context) {}

    const std::string& label() const override { return label_; }
    void enqueue(platform::Duration delay, platform::Task task) override {
        if (!QCoreApplication::instance())
            return;
        const int ms = toMillisCeil(delay);
        if (ms > 0 && onMainThread()) {
            // The context goes only on this thread, so it stays while the timer is made.
            if (QObject* context = this->context())
                startTimer(context, ms, std::move(task));
            return;
        }
        std::lock_guard lock(mutex_);
        if (!context_)
            return;
        if (ms == 0) {
            QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            context_,
            [context = context_, ms, task = std::move(task)]() mutable {
                startTimer(context, ms, std::move(task));
            },
            Qt::QueuedConnection);
    }
    bool isCurrent() const override { return onMainThread(); }

    QObject* context() const {
        std::lock_guard lock(mutex_);
        return context_;
    }
    // From now on tasks are dropped; those already given to the context go with it.
    void close() {
        std::lock_guard lock(mutex_);
        context_ = nullptr;
    }

private:
    static void startTimer(QObject* context, int ms, platform::Task task) {
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, task = std::move(task)]() mutable {
            platform::Task run = std::move(task);
            timer->deleteLater();
            if (run)
                run();
        });
        timer->start(ms);
    }

    mutable std::mutex mutex_;
    QObject* context_;
    std::string label_ = "main";
};

class QtRuntime::SteadyClock : public platform::Clock {
public:
    platform::MonoTime now() const override {
        return std::chrono::duration_cast<platform::MonoTime>(std::chrono::steady_clock::now() - origin_);
    }
    std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now();
    }
    void sleep(platform::Duration d) override {
        if (d > platform::Duration::zero())
            std::this_thread::sleep_for(d);
    }

private:
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

namespace {
class QtTimer : public platform::Timer {
public:
    // No context: the runtime is going, and the timer never fires.
    QtTimer(QObject* context, platform::Duration interval, bool repeats, platform::Duration tolerance,
            platform::Task task) {
        if (!context) {
            valid_ = false;
            return;
        }
        timer_ = new QTimer(context);
        timer_->setSingleShot(!repeats);
        timer_->setInterval(std::max(1, toMillisCeil(interval)));
        // A tolerance lets Qt coalesce wake-ups with other coarse timers.
        timer_->setTimerType(tolerance > platform::Duration::zero() ? Qt::CoarseTimer : Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this, repeats, task = std::move(task)] {
            if (!repeats)
                valid_ = false;
            if (task)
                task();
        });
        timer_->start();
    }
    ~QtTimer() override { invalidate(); }
    void invalidate() override {
        valid_ = false;
        // Gone already when the runtime went first, taking its timers with it.
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
            timer_ = nullptr;
        }
    }
    bool isValid() const override { return valid_; }

private:
    QPointer<QTimer> timer_;
    bool valid_ = true;
};
} // namespace

QtRuntime::QtRuntime()
    : context_(std::make_unique<QObject>()), main_(std::make_shared<MainQueue>(context_.get())),
      clock_(std::make_unique<SteadyClock>()) {}

QtRuntime::~QtRuntime() {
    main_->close();
    // A queue's task may still run after its owner let go (it held the last reference itself),
    // and it uses this runtime's clock and queues: it finishes first.
    std::vector<std::weak_ptr<ThreadQueue::State>> queues;
    {
        std::lock_guard lock(queuesMutex_);
        queues.swap(queues_);
    }
    for (auto& weak : queues)
        if (auto state = weak.lock())
            ThreadQueue::stop(*state);
    // What waits on the context dies here, while the runtime is still whole: a capture's
    // destructor may post again (dropped now) or join a thread that does.
    context_.reset();
}

platform::QueuePtr QtRuntime::remember(std::shared_ptr<ThreadQueue> queue) {
    std::lock_guard lock(queuesMutex_);
    std::erase_if(queues_, [](const auto& weak) { return weak.expired(); });
    queues_.push_back(queue->state());
    return queue;
}

platform::Queue& QtRuntime::main() {
    return *main_;
}

platform::QueuePtr QtRuntime::makeSerialQueue(const std::string& label) {
    return remember(std::make_shared<ThreadQueue>(label, 1));
}

platform::QueuePtr QtRuntime::makeConcurrentQueue(const std::string& label) {
    unsigned n = std::thread::hardware_concurrency();
    return remember(std::make_shared<ThreadQueue>(label, static_cast<int>(std::clamp(n, 2u, 4u))));
}

platform::TimerPtr QtRuntime::scheduleTimer(platform::Duration interval, bool repeats,
                                            platform::Duration tolerance, platform::Task task) {
    // Timers belong to the main thread, like everything that touches state.
    return std::make_shared<QtTimer>(main_->context(), interval, repeats, tolerance, std::move(task));
}

platform::Clock& QtRuntime::clock() {
    return *clock_;
}

} // namespace ovrik::qt
