#pragma once

#include "platform/Runtime.h"
#include "platform/qt/ThreadQueue.h"

#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace ovrik::qt {

// The program's runtime: the main queue is the Qt event loop of the application's thread;
// background queues run on worker threads of their own. Create it on that thread after the
// QCoreApplication. When it goes, the tasks its queues are running finish first; tasks and
// timers still waiting never run, and what they hold is let go then.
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
    platform::QueuePtr remember(std::shared_ptr<ThreadQueue> queue);

    std::unique_ptr<QObject> context_;
    std::shared_ptr<MainQueue> main_;
    std::unique_ptr<SteadyClock> clock_;
    std::mutex queuesMutex_;
    std::vector<std::weak_ptr<ThreadQueue::State>> queues_;
};

} // namespace ovrik::qt
