#include "support/EventLoop.h"

#include <QCoreApplication>
#include <thread>

namespace ovrik::test {

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

namespace {
// A deadline bounds how long a test waits for what must come; it is no measure of speed (the
// benchmarks measure that). Under the sanitizers every step of the program and of the test takes
// several times longer, and a loaded machine slows them again: the same bound would fail a
// correct program. A test that claims a wait is short asks for a short one in the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDeadlineScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kDeadlineScale = 4;
#else
constexpr int kDeadlineScale = 1;
#endif
#else
constexpr int kDeadlineScale = 1;
#endif
} // namespace

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               const std::function<void()>& between) {
    const auto end = std::chrono::steady_clock::now() + timeout * kDeadlineScale;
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
