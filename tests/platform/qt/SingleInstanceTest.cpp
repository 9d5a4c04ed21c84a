#include "platform/qt/SingleInstance.h"

#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimRuntime.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ovrik::qt {
namespace {

using namespace std::chrono_literals;

bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// A client's end of a connection, closed with the object.
struct Client {
    int fd = -1;
    explicit Client(const QString& path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.toLocal8Bit().constData());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Client() {
        if (fd >= 0)
            ::close(fd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    void send(const std::string& bytes) const {
        [[maybe_unused]] auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // What the server has sent so far, without waiting.
    std::string received() const {
        std::string bytes;
        char buffer[64];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            bytes.append(buffer, static_cast<size_t>(n));
        return bytes;
    }
    // The server has closed its end (whatever it answered first).
    bool closedByServer() const {
        char buffer[64];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
        }
        return n == 0;
    }
};

class SingleInstanceTest : public ::testing::Test {
protected:
    test::TempHome home;
    QString path = QString::fromStdString(home.file("ovrik-1.sock"));
    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();

    // Asks from another thread, as a later start does from its own process, while this one's
    // event loop serves the request.
    bool askWhileServing(const std::function<bool()>& served, std::chrono::milliseconds patience = 5s) {
        std::atomic<int> asked{-1};
        std::thread asker([&] { asked = SingleInstance(path).askRunningInstanceToReopen(patience) ? 1 : 0; });
        const bool done = runUntil([&] { return asked != -1 && served(); });
        asker.join();
        return done && asked == 1;
    }
    // Carries each request out at once, counting them.
    static InstanceServer::OnReopen countingInto(int& reopened) {
        return [&reopened](const InstanceServer::Answer& answer) {
            ++reopened;
            answer();
        };
    }
    static void answerAtOnce(const InstanceServer::Answer& answer) { answer(); }
    bool logged(const std::string& part) const {
        auto m = log->messages("app");
        return std::any_of(m.begin(), m.end(), [&](auto& s) { return s.find(part) != std::string::npos; });
    }
};

TEST_F(SingleInstanceTest, ASecondStartAsksTheFirstToReopen) {
    SingleInstance first(path);
    EXPECT_FALSE(
        SingleInstance(path).askRunningInstanceToReopen(std::chrono::milliseconds(0))); // nobody listens yet
    int reopened = 0;
    ASSERT_TRUE(first.listen(*runtime, log, countingInto(reopened)));
    EXPECT_TRUE(askWhileServing([&] { return reopened == 1; }));
    EXPECT_EQ(first.server()->peerCount(), 0u);
}

// A later start tells its user what was done as soon as it is answered: the answer comes once
// the request has been carried out, never when it has only arrived; a request not carried out
// within the deadline has its connection closed unanswered.
TEST_F(SingleInstanceTest, TheAnswerComesOnlyOnceTheRequestWasCarriedOut) {
    SingleInstance first(path);
    std::vector<InstanceServer::Answer> answers;
    ASSERT_TRUE(first.listen(*runtime, log,
                             [&](InstanceServer::Answer answer) { answers.push_back(std::move(answer)); },
                             {.maxPeers = 8, .maxLine = 64, .deadline = 3s}));
    Client carriedOut(path);
    carriedOut.send("reopen\n");
    ASSERT_TRUE(runUntil([&] { return answers.size() == 1; }));
    Client forgotten(path);
    forgotten.send("reopen\n");
    ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(carriedOut.received(), "");

    answers[0]();
    EXPECT_EQ(carriedOut.received(), "ok\n");
    EXPECT_TRUE(carriedOut.closedByServer());
    answers[0](); // said once

    runtime->advance(3s);
    EXPECT_TRUE(runUntil([&] { return forgotten.closedByServer(); }));
    EXPECT_TRUE(logged("was not answered in time"));
    EXPECT_EQ(first.server()->peerCount(), 0u);
    // Too late, or after the server went: nothing.
    answers[1]();
    first.stopListening();
    answers[1]();
    EXPECT_EQ(forgotten.received(), "");
}

// An instance that holds the lock and whose socket takes connections but never answers (its
// main thread is stuck): the later start gives up after two silent waits, not at the end of its
// patience, and can name the process that holds the lock.
TEST_F(SingleInstanceTest, AFrozenInstanceIsGivenUpOnSoonAndNamedByItsProcess) {
    SingleInstance frozen(path);
    ASSERT_TRUE(frozen.isPrimary());
    EXPECT_EQ(frozen.lockHolder(), std::nullopt);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.toLocal8Bit().constData());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 8), 0); // accepted by the kernel, never read

    SingleInstance later(path);
    EXPECT_FALSE(later.isPrimary());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(later.askRunningInstanceToReopen(60s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(later.lockHolder(), ::getpid());
    ::close(fd);
}

TEST_F(SingleInstanceTest, EachDisplayHasItsOwnInstanceInTheRuntimeFolder) {
    const std::string runtimeDir = home.path();
    const QString one = SingleInstance::socketPath(runtimeDir, "1");
    const QString two = SingleInstance::socketPath(runtimeDir, "host-2");
    EXPECT_EQ(one, QString::fromStdString(runtimeDir + "/ovrik-1.sock"));
    EXPECT_EQ(two, QString::fromStdString(runtimeDir + "/ovrik-host-2.sock"));
    SingleInstance first(one);
    SingleInstance second(two);
    EXPECT_TRUE(first.isPrimary());
    EXPECT_TRUE(second.isPrimary());
    EXPECT_FALSE(SingleInstance(one).isPrimary());
}

// The runtime folder must be the user's own and closed to others; without one that is, a
// private folder is made in the temporary folder and checked after, and a name planted there
// first is never taken: a folder of a name no one can foresee is made instead.
TEST_F(SingleInstanceTest, OnlyAFolderOfTheUsersOwnClosedToOthersIsARuntimeFolder) {
    namespace fs = std::filesystem;
    const fs::path root = home.path();
    const std::string uid = std::to_string(::getuid());
    struct Case {
        const char* name;
        std::function<void(const fs::path& xdg, const fs::path& tmp)> plant;
        bool withXdg;
        std::string chosen;            // "xdg", "private" or "unforeseeable"
        std::vector<std::string> said; // what the reason includes
    };
    std::vector<Case> cases = {
        {"a closed runtime folder",
         [](auto& xdg, auto&) {
             fs::create_directory(xdg);
             fs::permissions(xdg, fs::perms::owner_all);
         },
         true,
         "xdg",
         {}},
        {"a link to a closed one",
         [](auto& xdg, auto&) {
             fs::create_directory(xdg.string() + "-target");
             fs::permissions(xdg.string() + "-target", fs::perms::owner_all);
             fs::create_directory_symlink(xdg.string() + "-target", xdg);
         },
         true,
         "xdg",
         {}},
        {"no runtime folder", [](auto&, auto&) {}, false, "private", {}},
        {"one open to others",
         [](auto& xdg, auto&) {
             fs::create_directory(xdg);
             fs::permissions(xdg, fs::perms::all);
         },
         true,
         "private",
         {"XDG_RUNTIME_DIR", "open to other users (mode 0777)", "using "}},
        {"one that is not there", [](auto&, auto&) {}, true, "private", {"No such file or directory"}},
        {"a link planted at the private name",
         [uid](auto&, auto& tmp) {
             fs::create_directory(tmp / "elsewhere");
             fs::create_directory_symlink(tmp / "elsewhere", tmp / ("ovrik-" + uid));
         },
         false,
         "unforeseeable",
         {"symbolic link", "using "}},
        {"an open folder planted at the private name",
         [uid](auto&, auto& tmp) {
             fs::create_directory(tmp / ("ovrik-" + uid));
             fs::permissions(tmp / ("ovrik-" + uid), fs::perms::all);
         },
         false,
         "unforeseeable",
         {"open to other users"}},
        {"a file planted at the private name",
         [uid](auto&, auto& tmp) { std::ofstream(tmp / ("ovrik-" + uid)) << "x"; },
         false,
         "unforeseeable",
         {"not a folder"}},
    };
    // Only root can make a folder that belongs to someone else.
    if (::geteuid() == 0)
        cases.push_back({"another user's folder at the private name",
                         [uid](auto&, auto& tmp) {
                             const fs::path planted = tmp / ("ovrik-" + uid);
                             fs::create_directory(planted);
                             fs::permissions(planted, fs::perms::owner_all);
                             ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
                         },
                         false,
                         "unforeseeable",
                         {"belongs to another user (uid 65534)", "using "}});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / ("case-" + std::to_string(n++));
        const fs::path xdg = dir / "run";
        const fs::path tmp = dir / "tmp";
        fs::create_directories(tmp);
        fs::create_directories(dir);
        c.plant(xdg, tmp);
        const auto folder = SingleInstance::runtimeFolder(
            c.withXdg ? std::optional(xdg.string()) : std::nullopt, tmp.string(), (dir / "own").string());
        ASSERT_TRUE(folder.path.has_value()) << folder.said;
        if (c.chosen == "xdg") {
            EXPECT_EQ(folder.path, xdg.string());
            EXPECT_EQ(folder.said, "");
        } else {
            const fs::path made = c.chosen == "private" ? tmp / ("ovrik-" + uid) : fs::path(*folder.path);
            EXPECT_EQ(folder.path, made.string());
            EXPECT_EQ(made.parent_path(), tmp);
            if (c.chosen == "unforeseeable") {
                EXPECT_TRUE(made.filename().string().starts_with("ovrik-" + uid + "-")) << made;
            }
            EXPECT_FALSE(fs::is_symlink(made));
            EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
            struct stat st {};
            ASSERT_EQ(::lstat(made.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, ::getuid());
        }
        for (const auto& part : c.said)
            EXPECT_NE(folder.said.find(part), std::string::npos) << folder.said;
    }
}

// With the usual name taken, every later start finds the same folder again, however close
// together; one gone or no longer the user's own is not used but replaced.
TEST_F(SingleInstanceTest, AFolderMadeInPlaceOfATakenNameIsFoundAgain) {
    namespace fs = std::filesystem;
    const fs::path tmp = fs::path(home.path()) / "tmp";
    const fs::path own = fs::path(home.path()) / "cache" / "ovrik";
    fs::create_directories(tmp);
    fs::create_directory_symlink("/", tmp / ("ovrik-" + std::to_string(::getuid()))); // taken
    auto choose = [&] {
        return SingleInstance::runtimeFolder(std::nullopt, tmp.string(), own.string()).path;
    };

    std::vector<std::optional<std::string>> chosen(4);
    std::vector<std::thread> starts;
    for (auto& slot : chosen)
        starts.emplace_back([&slot, &choose] { slot = choose(); });
    for (auto& start : starts)
        start.join();
    ASSERT_TRUE(chosen[0]);
    for (const auto& other : chosen)
        EXPECT_EQ(other, chosen[0]);
    // Two starts on one display, whichever folder they came to, meet at one lock.
    SingleInstance first(SingleInstance::socketPath(*choose(), "1"));
    EXPECT_TRUE(first.isPrimary());
    EXPECT_FALSE(SingleInstance(SingleInstance::socketPath(*choose(), "1")).isPrimary());

    struct Case {
        const char* name;
        std::function<void(const fs::path& noted)> change;
    };
    const Case cases[] = {
        {"gone", [](const fs::path& noted) { fs::remove_all(noted); }},
        {"open to others", [](const fs::path& noted) { fs::permissions(noted, fs::perms::all); }},
        {"a link now",
         [&](const fs::path& noted) {
             fs::remove_all(noted);
             fs::create_directory(tmp / "other");
             fs::permissions(tmp / "other", fs::perms::owner_all);
             fs::create_directory_symlink(tmp / "other", noted);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = choose();
        ASSERT_TRUE(before);
        c.change(*before);
        const auto after = choose();
        ASSERT_TRUE(after);
        EXPECT_NE(after, before);
        EXPECT_EQ(choose(), after);
    }
}

// A lock that cannot be trusted stops the start with the reason; it never runs a second
// instance beside the first.
TEST_F(SingleInstanceTest, APlantedLockStopsTheStartWithTheReason) {
    const std::string lock = home.file("ovrik-1.lock");
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* said;
    };
    const Case cases[] = {
        {"a link", [&] { std::filesystem::create_symlink(home.file("elsewhere"), lock); }, "symbolic link"},
        {"a folder", [&] { std::filesystem::create_directory(lock); }, "Is a directory"},
        {"a file open to others",
         [&] {
             std::ofstream(lock) << "";
             std::filesystem::permissions(lock, std::filesystem::perms::all);
         },
         "others may write to it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(lock);
        c.plant();
        SingleInstance start(path);
        EXPECT_FALSE(start.isPrimary());
        EXPECT_NE(start.problem().find(lock), std::string::npos) << start.problem();
        EXPECT_NE(start.problem().find(c.said), std::string::npos) << start.problem();
        EXPECT_FALSE(start.askRunningInstanceToReopen(5s));
        EXPECT_FALSE(start.listen(*runtime, log, answerAtOnce));
    }
    EXPECT_FALSE(std::filesystem::exists(home.file("elsewhere")));
}

// A link at the socket's name may lead to another display's instance: it is not talked to.
TEST_F(SingleInstanceTest, ALinkAtTheSocketToAnotherDisplaysSocketIsNotTalkedTo) {
    const QString other = QString::fromStdString(home.file("ovrik-2.sock"));
    SingleInstance onOther(other);
    int reopened = 0;
    ASSERT_TRUE(onOther.listen(*runtime, log, countingInto(reopened)));
    SingleInstance holder(path); // this display's instance, holding its lock
    ASSERT_TRUE(holder.isPrimary());
    std::filesystem::create_symlink(other.toStdString(), path.toStdString());
    std::atomic<int> asked{-1};
    std::string problem;
    std::thread asker([&] {
        SingleInstance later(path);
        asked = later.askRunningInstanceToReopen(2s) ? 1 : 0;
        problem = later.problem();
    });
    runUntil([&] { return asked != -1; });
    asker.join();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(reopened, 0);
    EXPECT_NE(problem.find("symbolic link"), std::string::npos) << problem;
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
    EXPECT_TRUE(next.listen(*runtime, log, answerAtOnce));

    std::ofstream(home.file("plain")) << "x";
    EXPECT_FALSE(
        SingleInstance(QString::fromStdString(home.file("plain"))).listen(*runtime, log, answerAtOnce));
    EXPECT_TRUE(logged("something else is in its place"));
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
            EXPECT_EQ(start->listen(*runtime, log, answerAtOnce), start->isPrimary());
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
    ASSERT_TRUE(first.listen(*runtime, log, countingInto(reopened)));
    EXPECT_TRUE(runUntil([&] { return reopened == 1 && asked != -1; }));
    asker.join();
    EXPECT_EQ(asked, 1);
}

// What a peer sends decides how long it is kept: one short line, within the deadline.
TEST_F(SingleInstanceTest, APeerIsDroppedForALongLineAnUnknownRequestOrSilence) {
    SingleInstance first(path);
    int reopened = 0;
    ASSERT_TRUE(
        first.listen(*runtime, log, countingInto(reopened), {.maxPeers = 8, .maxLine = 64, .deadline = 3s}));
    const InstanceServer& server = *first.server();

    // 200 MB without a line break is cut off once the first 64 bytes hold none.
    {
        Client flood(path);
        const std::string chunk(64 * 1024, 'x');
        size_t sent = 0;
        ASSERT_TRUE(runUntil([&] {
            if (sent < 200u * 1024 * 1024) {
                const ssize_t n = ::send(flood.fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent += static_cast<size_t>(n);
            }
            return flood.closedByServer();
        }));
        EXPECT_LT(sent, 200u * 1024 * 1024);
    }
    {
        Client unknown(path);
        unknown.send("quit\n");
        EXPECT_TRUE(runUntil([&] { return unknown.closedByServer(); }));
    }
    // Silent, or a request cut short: kept until the deadline, in virtual time, then dropped.
    Client silent(path);
    Client partial(path);
    ASSERT_TRUE(runUntil([&] { return server.peerCount() == 2; }));
    partial.send("reop");
    runtime->advance(2999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.peerCount(), 2u);
    EXPECT_FALSE(silent.closedByServer());
    runtime->advance(1ms);
    EXPECT_TRUE(runUntil([&] { return silent.closedByServer() && partial.closedByServer(); }));
    EXPECT_EQ(server.peerCount(), 0u);
    EXPECT_EQ(reopened, 0);
    // The listener stayed: a real request is served.
    EXPECT_TRUE(askWhileServing([&] { return reopened == 1; }));
}

// A client of the same user holding thousands of connections: the server serves a few, closes
// the rest as they come, and a later start gets through once the idle ones reach their deadline.
TEST_F(SingleInstanceTest, ManyPeersAreCappedAndALaterStartStillGetsThrough) {
    SingleInstance first(path);
    int reopened = 0;
    ASSERT_TRUE(
        first.listen(*runtime, log, countingInto(reopened), {.maxPeers = 8, .maxLine = 64, .deadline = 3s}));
    const InstanceServer& server = *first.server();
    std::vector<std::unique_ptr<Client>> idle;
    auto closed = [&] {
        return static_cast<size_t>(
            std::count_if(idle.begin(), idle.end(), [](auto& c) { return c->closedByServer(); }));
    };
    // In rounds that stay within the listen queue, each one settled: every connection either
    // served or closed.
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 10; ++i) {
            idle.push_back(std::make_unique<Client>(path));
            ASSERT_GE(idle.back()->fd, 0);
        }
        ASSERT_TRUE(runUntil([&] { return closed() + server.peerCount() == idle.size(); }));
    }
    EXPECT_EQ(server.peerCount(), 8u);
    EXPECT_EQ(std::count_if(idle.begin(), idle.end(), [](auto& c) { return !c->closedByServer(); }), 8);

    std::atomic<int> asked{-1};
    std::thread asker([&] { asked = SingleInstance(path).askRunningInstanceToReopen(5s) ? 1 : 0; });
    runtime->advance(3s);
    EXPECT_TRUE(runUntil([&] { return reopened == 1 && asked != -1; }));
    asker.join();
    EXPECT_EQ(asked, 1);
}

// More connections than the process has file descriptors: connections are turned away, the
// listener stays, and once descriptors are free again a later start is served.
TEST_F(SingleInstanceTest, RunningOutOfFileDescriptorsNeverClosesTheListener) {
    SingleInstance first(path);
    int reopened = 0;
    ASSERT_TRUE(first.listen(*runtime, log, countingInto(reopened),
                             {.maxPeers = 1000, .maxLine = 64, .deadline = 3s}));
    const InstanceServer& server = *first.server();

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};
    std::vector<std::unique_ptr<Client>> waiting;
    for (int i = 0; i < 12; ++i)
        waiting.push_back(std::make_unique<Client>(path));
    // Every descriptor left taken, so the server's accept fails.
    rlimit tight = saved;
    tight.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    // Nothing more is called on objects of ours until descriptors are free again: the undefined-
    // behaviour sanitizer's checks of a call need a pipe.
    const bool drained = runUntil([&] {
        return std::all_of(waiting.begin(), waiting.end(), [](auto& c) { return c->closedByServer(); });
    });
    for (int fd : filler)
        ::close(fd);
    EXPECT_TRUE(drained);
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(server.peerCount(), 0u);
    EXPECT_TRUE(logged("out of file descriptors"));
    waiting.clear();
    EXPECT_TRUE(askWhileServing([&] { return reopened == 1; }));
}

TEST_F(SingleInstanceTest, ARemovedSocketFileIsMadeAgain) {
    SingleInstance first(path);
    int reopened = 0;
    ASSERT_TRUE(first.listen(*runtime, log, countingInto(reopened),
                             {.maxPeers = 8, .maxLine = 64, .deadline = 3s, .socketCheck = 10s}));
    ASSERT_TRUE(std::filesystem::remove(path.toStdString()));
    EXPECT_FALSE(SingleInstance(path).askRunningInstanceToReopen(0ms));
    runtime->advance(10s);
    EXPECT_TRUE(std::filesystem::is_socket(path.toStdString()));
    EXPECT_TRUE(logged("was removed; made it again"));
    EXPECT_TRUE(askWhileServing([&] { return reopened == 1; }));

    // Our own file is ours to remove when the instance goes.
    first.stopListening();
    EXPECT_FALSE(std::filesystem::exists(path.toStdString()));
}

} // namespace
} // namespace ovrik::qt
