#include "platform/qt/QtRuntime.h"

#include "platform/qt/ThreadQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <thread>

namespace ovrik::qt {

namespace {
int toMillisCeil(platform::Duration d) {
    if (d <= platform::Duration::zero()) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

bool onMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

class QtRuntime::MainQueue : public platform::Queue {
public:
    const std::string& label() const override { return label_; }
    void enqueue(platform::Duration delay, platform::Task task) override {
        auto* app = QCoreApplication::instance();
        if (!app) return;
        int ms = toMillisCeil(delay);
        if (ms == 0) {
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
            return;
        }
        auto start = [app, ms, task = std::move(task)]() mutable {
            QTimer::singleShot(ms, Qt::PreciseTimer, app, std::move(task));
        };
        if (onMainThread()) start();
        else QMetaObject::invokeMethod(app, std::move(start), Qt::QueuedConnection);
    }
    bool isCurrent() const override { return onMainThread(); }

private:
    std::string label_ = "main";
};

class QtRuntime::SteadyClock : public platform::Clock {
public:
    platform::MonoTime now() const override {
        return std::chrono::duration_cast<platform::MonoTime>(std::chrono::steady_clock::now() - origin_);
    }
    std::chrono::system_clock::time_point wallNow() const override { return std::chrono::system_clock::now(); }
    void sleep(platform::Duration d) override {
        if (d > platform::Duration::zero()) std::this_thread::sleep_for(d);
    }

private:
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

namespace {
class QtTimer : public platform::Timer {
public:
    QtTimer(platform::Duration interval, bool repeats, platform::Duration tolerance, platform::Task task) {
        auto make = [this, interval, repeats, tolerance, task = std::move(task)]() mutable {
            timer_ = new QTimer(QCoreApplication::instance());
            timer_->setSingleShot(!repeats);
            timer_->setInterval(std::max(1, toMillisCeil(interval)));
            // A tolerance lets Qt coalesce wake-ups with other coarse timers.
            timer_->setTimerType(tolerance > platform::Duration::zero() ? Qt::CoarseTimer : Qt::PreciseTimer);
            QObject::connect(timer_, &QTimer::timeout, timer_, [this, repeats, task] {
                if (!repeats) valid_ = false;
                if (task) task();
            });
            timer_->start();
        };
        make();
    }
    ~QtTimer() override { invalidate(); }
    void invalidate() override {
        valid_ = false;
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
            timer_ = nullptr;
        }
    }
    bool isValid() const override { return valid_; }

private:
    QTimer* timer_ = nullptr;
    bool valid_ = true;
};
} // namespace

QtRuntime::QtRuntime() : main_(std::make_shared<MainQueue>()), clock_(std::make_unique<SteadyClock>()) {}
QtRuntime::~QtRuntime() = default;

platform::Queue& QtRuntime::main() { return *main_; }

platform::QueuePtr QtRuntime::makeSerialQueue(const std::string& label) {
    return std::make_shared<ThreadQueue>(label, 1);
}

platform::QueuePtr QtRuntime::makeConcurrentQueue(const std::string& label) {
    unsigned n = std::thread::hardware_concurrency();
    return std::make_shared<ThreadQueue>(label, static_cast<int>(std::clamp(n, 2u, 4u)));
}

platform::TimerPtr QtRuntime::scheduleTimer(platform::Duration interval, bool repeats, platform::Duration tolerance,
                                            platform::Task task) {
    // Timers belong to the main thread, like everything that touches state.
    return std::make_shared<QtTimer>(interval, repeats, tolerance, std::move(task));
}

platform::Clock& QtRuntime::clock() { return *clock_; }

} // namespace ovrik::qt
