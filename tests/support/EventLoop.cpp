#include "support/EventLoop.h"

#include <QCoreApplication>
#include <thread>

namespace ovrik::test {

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               const std::function<void()>& between) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (between)
            between();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return pollUntil(done, timeout, pump);
}

} // namespace ovrik::test
