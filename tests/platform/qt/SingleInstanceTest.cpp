#include "platform/qt/SingleInstance.h"

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
    EXPECT_FALSE(SingleInstance(path).askRunningInstanceToReopen()); // nobody listens yet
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
    EXPECT_FALSE(SingleInstance(path).askRunningInstanceToReopen());
    SingleInstance next(path);
    EXPECT_TRUE(next.listen([] {}));

    std::ofstream(home.file("plain")) << "x";
    EXPECT_FALSE(SingleInstance(QString::fromStdString(home.file("plain"))).listen([] {}));
}

} // namespace
} // namespace ovrik::qt
