#include "platform/qt/SingleInstance.h"

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ovrik::qt {
namespace {

bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    test::TempHome home;
    QString path = QString::fromStdString(home.file("ovrik.sock"));
};

TEST_F(SingleInstanceTest, ASecondStartAsksTheFirstToReopen) {
    SingleInstance first(path);
    EXPECT_FALSE(
        SingleInstance(path).askRunningInstanceToReopen(std::chrono::milliseconds(0))); // nobody listens yet
    int reopened = 0;
    ASSERT_TRUE(first.listen([&] { ++reopened; }));
    EXPECT_TRUE(SingleInstance(path).askRunningInstanceToReopen());
    EXPECT_TRUE(runUntil([&] { return reopened == 1; }));
}

TEST_F(SingleInstanceTest, AStaleSocketOfOursIsReplacedAndAnythingElseRefused) {
    // What an instance that ended badly leaves behind: a socket file nobody answers on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.toLocal8Bit().constData());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_FALSE(SingleInstance(path).askRunningInstanceToReopen(std::chrono::milliseconds(0)));
    SingleInstance next(path);
    EXPECT_TRUE(next.listen([] {}));

    std::ofstream(home.file("plain")) << "x";
    EXPECT_FALSE(SingleInstance(QString::fromStdString(home.file("plain"))).listen([] {}));
}

TEST_F(SingleInstanceTest, OfStartsAtTheSameMomentExactlyOneRuns) {
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<SingleInstance>> starts(8);
        std::vector<std::thread> threads;
        for (auto& start : starts)
            threads.emplace_back([&start, this] { start = std::make_unique<SingleInstance>(path); });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(std::count_if(starts.begin(), starts.end(), [](auto& s) { return s->isPrimary(); }), 1);
        // Only the primary may take the socket: a later start never removes the first one's.
        for (auto& start : starts)
            EXPECT_EQ(start->listen([] {}), start->isPrimary());
    }
    // The lock goes with the instance that held it.
    auto first = std::make_unique<SingleInstance>(path);
    EXPECT_TRUE(first->isPrimary());
    EXPECT_FALSE(SingleInstance(path).isPrimary());
    first.reset();
    EXPECT_TRUE(SingleInstance(path).isPrimary());
}

TEST_F(SingleInstanceTest, AStartWaitsForAFirstInstanceThatIsNotListeningYet) {
    SingleInstance first(path);
    SingleInstance second(path);
    ASSERT_FALSE(second.isPrimary());
    std::atomic<int> asked{-1};
    std::thread asker([&] { asked = second.askRunningInstanceToReopen(std::chrono::seconds(5)) ? 1 : 0; });
    int reopened = 0;
    ASSERT_TRUE(first.listen([&] { ++reopened; }));
    EXPECT_TRUE(runUntil([&] { return reopened == 1; }));
    asker.join();
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace ovrik::qt
