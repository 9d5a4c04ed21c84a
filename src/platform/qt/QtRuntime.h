#pragma once

#include "platform/Runtime.h"

#include <memory>

namespace ovrik::qt {

// The program's runtime: the main queue is the Qt event loop of the application's thread;
// background queues run on worker threads of their own. Create it after the QCoreApplication
// and keep it for the life of the process.
class QtRuntime : public platform::Runtime {
public:
    QtRuntime();
    ~QtRuntime() override;

    platform::Queue& main() override;
    platform::QueuePtr makeSerialQueue(const std::string& label) override;
    platform::QueuePtr makeConcurrentQueue(const std::string& label) override;
    platform::TimerPtr scheduleTimer(platform::Duration interval, bool repeats, platform::Duration tolerance,
                                     platform::Task task) override;
    platform::Clock& clock() override;

private:
    class MainQueue;
    class SteadyClock;
    std::shared_ptr<MainQueue> main_;
    std::unique_ptr<SteadyClock> clock_;
};

} // namespace ovrik::qt
