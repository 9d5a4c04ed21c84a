#include "platform/qt/SingleInstance.h"

#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimRuntime.h"
#include "support/TempHome.h"
#include "support/Umask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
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

    // What the display says of an instance of this process's that answers at `socket`.
    static SingleInstance::Running runningAt(const QString& socket) {
        return {::getpid(), SingleInstance::hostName(), socket.toStdString()};
    }
    SingleInstance::Running running() const { return runningAt(path); }

    // Asks from another thread, as a later start does from its own process, while this one's
    // event loop serves the request.
    bool askWhileServing(const std::function<bool()>& served, std::chrono::milliseconds patience = 5s) {
        std::atomic<int> asked{-1};
        std::thread asker(
            [&] { asked = SingleInstance(running()).askRunningInstanceToReopen(patience) ? 1 : 0; });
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
    EXPECT_FALSE(SingleInstance(running()).askRunningInstanceToReopen(
        std::chrono::milliseconds(0))); // nobody listens yet
    int reopened = 0;
    ASSERT_TRUE(first.listen(*runtime, log, countingInto(reopened)));
    EXPECT_TRUE(askWhileServing([&] { return reopened == 1; }));
    EXPECT_EQ(first.server()->peerCount(), 0u);
}

// A later start tells its user what was done as soon as it is answered: the answer comes once
// the request has been carried out, never when it has only arrived (which is said at once); a
// request not carried out within the answer's deadline has its connection closed unanswered.
TEST_F(SingleInstanceTest, TheAnswerComesOnlyOnceTheRequestWasCarriedOut) {
    SingleInstance first(path);
    std::vector<InstanceServer::Answer> answers;
    ASSERT_TRUE(first.listen(*runtime, log,
                             [&](InstanceServer::Answer answer) { answers.push_back(std::move(answer)); },
                             {.maxPeers = 8, .maxLine = 64, .deadline = 3s, .answerDeadline = 10s}));
    Client carriedOut(path);
    carriedOut.send("reopen\n");
    ASSERT_TRUE(runUntil([&] { return answers.size() == 1; }));
    Client forgotten(path);
    forgotten.send("reopen\n");
    ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(carriedOut.received(), "taken\n");
    EXPECT_EQ(forgotten.received(), "taken\n");

    answers[0]();
    EXPECT_EQ(carriedOut.received(), "ok\n");
    EXPECT_TRUE(carriedOut.closedByServer());
    answers[0](); // said once

    // The deadline for sending a request no longer holds once it was taken.
    runtime->advance(9s);
    QCoreApplication::processEvents();
    EXPECT_EQ(first.server()->peerCount(), 1u);
    runtime->advance(1s);
    EXPECT_TRUE(runUntil([&] { return forgotten.closedByServer(); }));
    EXPECT_TRUE(logged("was not answered in time"));
    EXPECT_EQ(first.server()->peerCount(), 0u);
    // Too late, or after the server went: nothing.
    answers[1]();
    first.stopListening();
    answers[1]();
    EXPECT_EQ(forgotten.received(), "");
}

// An instance that takes the request and is slow to carry it out (its window takes seconds to make
// on a loaded machine) is not taken for frozen: the later start waits for it, and asks once.
TEST_F(SingleInstanceTest, AnInstanceSlowToCarryTheRequestOutIsWaitedFor) {
    SingleInstance first(path);
    std::vector<InstanceServer::Answer> answers;
    ASSERT_TRUE(first.listen(*runtime, log,
                             [&](InstanceServer::Answer answer) { answers.push_back(std::move(answer)); }));
    std::atomic<int> asked{-1};
    std::thread asker([&] { asked = SingleInstance(running()).askRunningInstanceToReopen(5s) ? 1 : 0; });
    ASSERT_TRUE(runUntil([&] { return answers.size() == 1; }));
    // Longer than two silent waits for a request to be taken.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 4500 && asked == -1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(asked, -1) << "given up on while it was carrying the request out";
    answers[0]();
    EXPECT_TRUE(runUntil([&] { return asked != -1; }));
    asker.join();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(answers.size(), 1u);
}

// An instance in a process of its own: it listens at `path` once its main thread has worked for
// `workBeforeListening`, takes the first connection's request once it has worked for
// `workBeforeAnswering` more and answers requests at once, or never takes one (its main thread
// stuck). requests() counts the requests it read.
class InstanceProcess {
public:
    InstanceProcess(const QString& path, std::chrono::milliseconds workBeforeListening,
                    std::optional<std::chrono::milliseconds> workBeforeAnswering) {
        const QByteArray native = path.toLocal8Bit();
        int told[2];
        if (::pipe2(told, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ != 0) {
            ::close(told[1]);
            told_ = told[0];
            ::fcntl(told_, F_SETFL, O_NONBLOCK);
            return;
        }
        ::close(told[0]);
        // Only calls that are safe after a fork.
        work(workBeforeListening);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
            ::_exit(1);
        if (!workBeforeAnswering)
            for (;;)
                ::pause();
        work(*workBeforeAnswering);
        // Connections given up on meanwhile come first.
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            char byte = 0;
            while (::read(peer, &byte, 1) == 1 && byte != '\n') {
            }
            if (byte == '\n') {
                [[maybe_unused]] const auto said = ::write(told[1], "r", 1);
                [[maybe_unused]] const auto written = ::send(peer, "taken\nok\n", 9, MSG_NOSIGNAL);
            }
            ::close(peer);
        }
    }
    ~InstanceProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (told_ >= 0)
            ::close(told_);
    }
    InstanceProcess(const InstanceProcess&) = delete;
    InstanceProcess& operator=(const InstanceProcess&) = delete;
    pid_t pid() const { return pid_; }
    // The requests it has read so far.
    int requests() {
        char byte = 0;
        while (told_ >= 0 && ::read(told_, &byte, 1) == 1)
            ++requests_;
        return requests_;
    }

private:
    static void work(std::chrono::milliseconds length) {
        timespec start{}, now{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        do
            ::clock_gettime(CLOCK_MONOTONIC, &now);
        while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < length.count());
    }
    pid_t pid_ = -1;
    int told_ = -1;
    int requests_ = 0;
};

// An instance that runs and whose socket takes connections but never answers (its main thread is
// stuck, doing nothing): the later start gives up after two silent waits, not at the end of its
// patience, and can name the process the display says runs there.
TEST_F(SingleInstanceTest, AFrozenInstanceIsGivenUpOnSoonAndNamedByItsProcess) {
    SingleInstance frozen(path);
    ASSERT_TRUE(frozen.isPrimary());
    EXPECT_EQ(frozen.runningPid(), std::nullopt);
    InstanceProcess stuck(path, 0ms, std::nullopt); // accepted by the kernel, never read
    ASSERT_GT(stuck.pid(), 0);
    ASSERT_TRUE(runUntil([&] { return std::filesystem::is_socket(path.toStdString()); }));

    SingleInstance later({stuck.pid(), SingleInstance::hostName(), path.toStdString()});
    EXPECT_FALSE(later.isPrimary());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(later.askRunningInstanceToReopen(60s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_EQ(later.runningPid(), stuck.pid());
    EXPECT_EQ(later.problem(), "");
    EXPECT_FALSE(later.runningLeft());
}

// An instance whose main thread is at work (starting, or making a window, on a loaded machine)
// is waited for past the silences and the patience that give up on a stuck one, whether it does not
// listen yet or does not take the request yet; and it is asked once, on the connection it will
// read, never again on another (it would carry the request out twice).
TEST_F(SingleInstanceTest, AnInstanceAtWorkIsWaitedFor) {
    struct Case {
        const char* name;
        std::chrono::milliseconds beforeListening;
        std::chrono::milliseconds beforeAnswering;
    };
    const Case cases[] = {
        {"not listening yet", 5s, 0ms},
        {"not taking the request yet", 0ms, 5s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path.toStdString());
        InstanceProcess busy(path, c.beforeListening, c.beforeAnswering);
        ASSERT_GT(busy.pid(), 0);
        SingleInstance later({busy.pid(), SingleInstance::hostName(), path.toStdString()});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(later.askRunningInstanceToReopen(1s));
        EXPECT_GE(std::chrono::steady_clock::now() - start, 4s);
        EXPECT_EQ(later.problem(), "");
        // Any second request would have been read before the answer to the first was sent.
        EXPECT_EQ(busy.requests(), 1);
    }
}

TEST_F(SingleInstanceTest, EachDisplayHasItsOwnInstanceInTheRuntimeFolder) {
    const std::string runtimeDir = home.path();
    const QString one = SingleInstance::socketPath(runtimeDir, "1");
    const QString two = SingleInstance::socketPath(runtimeDir, "host-2");
    EXPECT_EQ(one, QString::fromStdString(runtimeDir + "/ovrik-1.sock"));
    EXPECT_EQ(two, QString::fromStdString(runtimeDir + "/ovrik-host-2.sock"));
    // Side by side, each answers the later starts of its own display.
    SingleInstance first(one);
    SingleInstance second(two);
    int reopenedOne = 0, reopenedTwo = 0;
    ASSERT_TRUE(first.listen(*runtime, log, countingInto(reopenedOne)));
    ASSERT_TRUE(second.listen(*runtime, log, countingInto(reopenedTwo)));
    std::atomic<int> asked{-1};
    std::thread asker([&] { asked = SingleInstance(runningAt(two)).askRunningInstanceToReopen(5s) ? 1 : 0; });
    EXPECT_TRUE(runUntil([&] { return asked != -1; }));
    asker.join();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(reopenedOne, 0);
    EXPECT_EQ(reopenedTwo, 1);
}

// The runtime folder must be the user's own and closed to others; without one that is, a
// private folder is made in the temporary folder (0700 whatever the umask) and checked after,
// and a name planted there first is never taken: a folder of a name no one can foresee is made
// instead. Nothing of it needs a folder in the home (a cache folder, say) that may be unwritable.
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
        mode_t umask = 022;            // the start's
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
        // A umask that lets the group write, or takes the owner's own rights, never decides the
        // mode of a folder made here.
        {"no runtime folder, umask 002", [](auto&, auto&) {}, false, "private", {}, 002},
        {"no runtime folder, umask 0777", [](auto&, auto&) {}, false, "private", {}, 0777},
        {"a link planted at the private name, umask 002",
         [uid](auto&, auto& tmp) {
             fs::create_directory(tmp / "elsewhere");
             fs::create_directory_symlink(tmp / "elsewhere", tmp / ("ovrik-" + uid));
         },
         false,
         "unforeseeable",
         {"symbolic link", "using "},
         002},
        {"a link planted at the private name, umask 0777",
         [uid](auto&, auto& tmp) { fs::create_directory_symlink("/", tmp / ("ovrik-" + uid)); },
         false,
         "unforeseeable",
         {"symbolic link", "using "},
         0777},
        // Left by a start under such a umask: closed, but not even its owner's to use.
        {"a folder of ours at the private name that its owner cannot enter",
         [uid](auto&, auto& tmp) {
             fs::create_directory(tmp / ("ovrik-" + uid));
             fs::permissions(tmp / ("ovrik-" + uid), fs::perms::none);
         },
         false,
         "private",
         {}},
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
        const auto folder = [&] {
            test::Umask mask(c.umask);
            return SingleInstance::runtimeFolder(c.withXdg ? std::optional(xdg.string()) : std::nullopt,
                                                 tmp.string());
        }();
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

// With the usual name taken, later starts find the same folder again rather than make one each,
// whatever home they have: they do not pile up. Starts at the same moment may each make one; of
// several left over, one is used and the others, once empty and unused for a while, removed.
// Anything not of the user's own is never used nor removed. One gone or no longer the user's own
// is not used but replaced.
TEST_F(SingleInstanceTest, AFolderMadeInPlaceOfATakenNameIsFoundAgain) {
    namespace fs = std::filesystem;
    const fs::path tmp = fs::path(home.path()) / "tmp";
    const std::string uid = std::to_string(::getuid());
    fs::create_directories(tmp);
    fs::create_directory_symlink("/", tmp / ("ovrik-" + uid)); // taken
    auto choose = [&] { return SingleInstance::runtimeFolder(std::nullopt, tmp.string()).path; };
    auto folders = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(tmp))
            if (entry.path().filename().string().starts_with("ovrik-" + uid + "-"))
                found.insert(entry.path().string());
        return found;
    };
    auto leftOver = [](const fs::path& folder) {
        const timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
    };

    const auto first = choose();
    ASSERT_TRUE(first);
    for (int start = 2; start <= 6; ++start)
        EXPECT_EQ(choose(), first) << "start " << start;
    EXPECT_EQ(folders(), std::set<std::string>{*first});
    fs::remove(*first);

    // Four at once: each gets a folder of its own kind.
    std::vector<std::optional<std::string>> chosen(4);
    std::vector<std::thread> starts;
    for (auto& slot : chosen)
        starts.emplace_back([&slot, &choose] { slot = choose(); });
    for (auto& start : starts)
        start.join();
    for (const auto& folder : chosen) {
        ASSERT_TRUE(folder);
        EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    auto made = folders();
    ASSERT_GE(made.size(), 1u);
    // Beside them: one holding a socket (as a file here), and folders of the form not the user's
    // own: open to others, and (only root can make it) another user's.
    std::set<std::string> keep;
    if (made.size() > 1) {
        std::ofstream(fs::path(*made.rbegin()) / "ovrik-1.sock") << "";
        keep.insert(*made.rbegin());
    }
    const fs::path open = tmp / ("ovrik-" + uid + "-zzzzz1");
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all);
    keep.insert(open.string());
    if (::geteuid() == 0) {
        const fs::path others = tmp / ("ovrik-" + uid + "-zzzzz2");
        fs::create_directory(others);
        fs::permissions(others, fs::perms::owner_all);
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
        keep.insert(others.string());
    }
    // Just made: kept, as a start beside this one may be about to use it.
    const auto again = choose();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *made.begin());
    EXPECT_EQ(folders().size(), made.size() + keep.size() - (made.size() > 1 ? 1 : 0));
    for (const auto& folder : folders())
        leftOver(folder);
    EXPECT_EQ(choose(), again);
    keep.insert(*again);
    EXPECT_EQ(folders(), keep);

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
        EXPECT_EQ(fs::status(*after).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

// Whoever can reach the display can write what it says of the instance that runs there: a later
// start talks only to a socket of the user's own, in a folder closed to others, of a process of
// the user's on this machine, and otherwise stops with the reason at once. The listener at the
// place named is never called.
TEST_F(SingleInstanceTest, ASocketThatCannotBeTrustedStopsTheStartWithTheReason) {
    namespace fs = std::filesystem;
    // A process that was and is no more.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);

    struct Case {
        const char* name;
        // Makes what the record names; returns the record.
        std::function<SingleInstance::Running(const fs::path& dir)> plant;
        std::vector<std::string> said;
    };
    auto listenerAt = [](const fs::path& socket) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    };
    std::vector<int> listeners;
    auto closedFolder = [](const fs::path& dir) {
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all);
        return dir;
    };
    auto record = [](const fs::path& socket) {
        return SingleInstance::Running{::getpid(), SingleInstance::hostName(), socket.string()};
    };
    std::vector<Case> cases = {
        {"a socket in a folder open to others",
         [&](const fs::path& dir) {
             fs::create_directories(dir);
             fs::permissions(dir, fs::perms::all);
             listeners.push_back(listenerAt(dir / "ovrik-1.sock"));
             return record(dir / "ovrik-1.sock");
         },
         {"cannot be trusted: it is open to other users (mode 0777)"}},
        {"a socket open to others' writing",
         [&](const fs::path& dir) {
             listeners.push_back(listenerAt(closedFolder(dir) / "ovrik-1.sock"));
             fs::permissions(dir / "ovrik-1.sock", fs::perms::all);
             return record(dir / "ovrik-1.sock");
         },
         {"others may write to it"}},
        {"a file that is no socket",
         [&](const fs::path& dir) {
             std::ofstream(closedFolder(dir) / "ovrik-1.sock") << "";
             fs::permissions(dir / "ovrik-1.sock", fs::perms::owner_read | fs::perms::owner_write);
             return record(dir / "ovrik-1.sock");
         },
         {"it is not a socket"}},
        {"a path of no folder",
         [&](const fs::path&) { return record("ovrik-1.sock"); },
         {"not in a folder of the user's own"}},
        {"no socket", [&](const fs::path&) { return record(""); }, {"has no socket to be asked by"}},
        {"another machine",
         [&](const fs::path& dir) {
             listeners.push_back(listenerAt(closedFolder(dir) / "ovrik-1.sock"));
             auto running = record(dir / "ovrik-1.sock");
             running.host = "elsewhere.example";
             return running;
         },
         {"runs on host elsewhere.example (process " + std::to_string(::getpid()) + ")", "cannot reach it"}},
        {"a process that has ended",
         [&](const fs::path& dir) {
             listeners.push_back(listenerAt(closedFolder(dir) / "ovrik-1.sock"));
             auto running = record(dir / "ovrik-1.sock");
             running.pid = ended;
             return running;
         },
         {"is no instance of this user's: process " + std::to_string(ended) + " has ended"}},
    };
    // Only root can make a file that belongs to someone else.
    if (::geteuid() == 0) {
        cases.push_back({"another user's socket",
                         [&](const fs::path& dir) {
                             listeners.push_back(listenerAt(closedFolder(dir) / "ovrik-1.sock"));
                             EXPECT_EQ(::lchown((dir / "ovrik-1.sock").c_str(), 65534, 65534), 0);
                             return record(dir / "ovrik-1.sock");
                         },
                         {"it belongs to another user (uid 65534)"}});
        cases.push_back({"another user's folder",
                         [&](const fs::path& dir) {
                             listeners.push_back(listenerAt(closedFolder(dir) / "ovrik-1.sock"));
                             EXPECT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
                             return record(dir / "ovrik-1.sock");
                         },
                         {"cannot be trusted: it belongs to another user (uid 65534)"}});
    }
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto running = c.plant(fs::path(home.path()) / ("case-" + std::to_string(n++)));
        SingleInstance start(running);
        EXPECT_FALSE(start.isPrimary());
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_FALSE(start.askRunningInstanceToReopen(5s));
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s);
        EXPECT_FALSE(start.runningLeft());
        for (const auto& part : c.said)
            EXPECT_NE(start.problem().find(part), std::string::npos) << start.problem();
        EXPECT_FALSE(start.listen(*runtime, log, answerAtOnce));
    }
    for (int fd : listeners) {
        EXPECT_LT(::accept(fd, nullptr, nullptr), 0) << "a socket that cannot be trusted was called";
        ::close(fd);
    }
}

// Whose an instance is, by what the display says of it: a process of this user's on this
// machine, one elsewhere, or none of this user's.
TEST_F(SingleInstanceTest, WhoseAnInstanceIsIsToldByItsProcessAndItsMachine) {
    using Whose = SingleInstance::Whose;
    const std::string here = SingleInstance::hostName();
    ASSERT_FALSE(here.empty());
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string open = home.file("open");
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    const std::string closed = home.file("closed");
    std::filesystem::create_directory(closed);
    std::filesystem::permissions(closed, std::filesystem::perms::owner_all);
    struct Case {
        const char* name;
        SingleInstance::Running running;
        Whose whose;
        std::string why = "";
    };
    std::vector<Case> cases = {
        {"this process", {::getpid(), here, closed + "/ovrik-1.sock"}, Whose::ours},
        {"this process, no machine said", {::getpid(), "", closed + "/ovrik-1.sock"}, Whose::ours},
        {"another machine", {::getpid(), here + ".elsewhere", closed + "/ovrik-1.sock"}, Whose::elsewhere},
        {"no process", {std::nullopt, here, "/x"}, Whose::notOurs, "no process named"},
        {"process 0", {0, here, "/x"}, Whose::notOurs, "no process named"},
        {"a process that has ended",
         {ended, here, "/x"},
         Whose::notOurs,
         "process " + std::to_string(ended) + " has ended"},
        // Only an instance of ours names a socket in a folder of the user's own closed to others.
        {"a socket in a folder open to others",
         {::getpid(), here, open + "/ovrik-1.sock"},
         Whose::notOurs,
         "its socket's folder " + open + " cannot be trusted: it is open to other users (mode 0777)"},
        {"a socket in a folder of ours", {::getpid(), here, closed + "/ovrik-1.sock"}, Whose::ours},
        // A cleaner took it: the instance makes it again when asked.
        {"a socket in a folder that is gone",
         {::getpid(), here, home.file("gone/ovrik-1.sock")},
         Whose::ours},
        {"no socket", {::getpid(), here, ""}, Whose::ours},
        {"a socket in no folder",
         {::getpid(), here, "ovrik-1.sock"},
         Whose::notOurs,
         "its socket ovrik-1.sock is not in a folder of the user's own"},
        {"a socket at the top",
         {::getpid(), here, "/ovrik-1.sock"},
         Whose::notOurs,
         "its socket /ovrik-1.sock is not in a folder of the user's own"},
    };
    if (::getuid() != 0)
        cases.push_back(
            {"root's first process", {1, here, "/x"}, Whose::notOurs, "process 1 is another user's"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(SingleInstance::whose(c.running, &why), c.whose);
        EXPECT_EQ(why, c.why);
    }
}

// The instance asked may leave the display meanwhile (it ended, or was killed): the ask ends
// then, for the start to take its place, rather than wait out its patience.
TEST_F(SingleInstanceTest, AnInstanceThatLeavesTheDisplayEndsTheAsk) {
    int looks = 0;
    SingleInstance later(running()); // nothing listens
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(later.askRunningInstanceToReopen(60s, [&looks] { return ++looks < 3; }));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 10s);
    EXPECT_EQ(looks, 3);
    EXPECT_TRUE(later.runningLeft());
    EXPECT_EQ(later.problem(), "");
    // Still there: patience runs out, and it did not leave.
    EXPECT_FALSE(later.askRunningInstanceToReopen(200ms, [] { return true; }));
    EXPECT_FALSE(later.runningLeft());
}

// A link at the socket's name may lead to another display's instance: it is not talked to.
TEST_F(SingleInstanceTest, ALinkAtTheSocketToAnotherDisplaysSocketIsNotTalkedTo) {
    const QString other = QString::fromStdString(home.file("ovrik-2.sock"));
    SingleInstance onOther(other);
    int reopened = 0;
    ASSERT_TRUE(onOther.listen(*runtime, log, countingInto(reopened)));
    // This display's instance, which the display says answers at `path`, where a link leads
    // to the other one.
    std::filesystem::create_symlink(other.toStdString(), path.toStdString());
    std::atomic<int> asked{-1};
    std::string problem;
    std::thread asker([&] {
        SingleInstance later(running());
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
    EXPECT_FALSE(SingleInstance(running()).askRunningInstanceToReopen(std::chrono::milliseconds(0)));
    SingleInstance next(path);
    EXPECT_TRUE(next.listen(*runtime, log, answerAtOnce));

    std::ofstream(home.file("plain")) << "x";
    EXPECT_FALSE(
        SingleInstance(QString::fromStdString(home.file("plain"))).listen(*runtime, log, answerAtOnce));
    EXPECT_TRUE(logged("something else is in its place"));
}

// Which start runs is the display's to say (DisplayClaim); a later start, told of the one that
// runs, never takes its socket, however many come at once.
TEST_F(SingleInstanceTest, ALaterStartNeverTakesTheSocket) {
    SingleInstance first(path);
    int reopened = 0;
    ASSERT_TRUE(first.listen(*runtime, log, countingInto(reopened)));
    std::vector<std::unique_ptr<SingleInstance>> starts(8);
    std::vector<std::thread> threads;
    for (auto& start : starts)
        threads.emplace_back([&start, this] { start = std::make_unique<SingleInstance>(running()); });
    for (auto& t : threads)
        t.join();
    for (auto& start : starts) {
        EXPECT_FALSE(start->isPrimary());
        EXPECT_FALSE(start->listen(*runtime, log, answerAtOnce));
    }
    EXPECT_TRUE(askWhileServing([&] { return reopened == 1; }));
}

TEST_F(SingleInstanceTest, AStartWaitsForAFirstInstanceThatIsNotListeningYet) {
    SingleInstance first(path);
    SingleInstance second(running());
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
    std::thread asker([&] { asked = SingleInstance(running()).askRunningInstanceToReopen(5s) ? 1 : 0; });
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
    EXPECT_FALSE(SingleInstance(running()).askRunningInstanceToReopen(0ms));
    runtime->advance(10s);
    EXPECT_TRUE(std::filesystem::is_socket(path.toStdString()));
    EXPECT_TRUE(logged("was removed; made it again"));
    EXPECT_TRUE(askWhileServing([&] { return reopened == 1; }));

    // Our own file is ours to remove when the instance goes.
    first.stopListening();
    EXPECT_FALSE(std::filesystem::exists(path.toStdString()));
}

// A cleaner of the temporary folder may take the socket's folder with it: the socket is made again
// in a folder made again as it was (0700 whatever the umask), at once when a later start found it
// missing, and a later start gets through. A name taken meanwhile by what is not the user's own is
// refused, with the reason.
TEST_F(SingleInstanceTest, ASocketWhoseFolderWasRemovedIsMadeAgainInItsFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(home.path()) / "ovrik-run";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const QString socket = QString::fromStdString((folder / "ovrik-1.sock").string());
    SingleInstance first(socket);
    int reopened = 0;
    ASSERT_TRUE(first.listen(*runtime, log, countingInto(reopened),
                             {.maxPeers = 8, .maxLine = 64, .deadline = 3s, .socketCheck = 10s}));
    fs::remove_all(folder);
    {
        test::Umask mask(0777);
        first.checkSocket(); // a later start knocked
    }
    EXPECT_TRUE(fs::is_socket(folder / "ovrik-1.sock"));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    std::atomic<int> asked{-1};
    std::thread asker(
        [&] { asked = SingleInstance(runningAt(socket)).askRunningInstanceToReopen(5s) ? 1 : 0; });
    EXPECT_TRUE(runUntil([&] { return asked != -1; }));
    asker.join();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(reopened, 1);

    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string said;
    };
    const Case cases[] = {
        {"a link to a folder open to others",
         [&] {
             fs::create_directory(home.file("elsewhere"));
             fs::permissions(home.file("elsewhere"), fs::perms::all);
             fs::create_directory_symlink(home.file("elsewhere"), folder);
         },
         "its folder " + folder.string() + " cannot be trusted: it is open to other users (mode 0777)"},
        {"a link that leads nowhere", [&] { fs::create_directory_symlink(home.file("nowhere"), folder); },
         "its folder is gone and cannot be made again: it is a symbolic link"},
        {"a file", [&] { std::ofstream(folder) << ""; }, "cannot be trusted: it is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        first.checkSocket();
        ASSERT_TRUE(fs::is_socket(folder / "ovrik-1.sock"));
        fs::remove_all(folder);
        c.plant();
        first.checkSocket();
        EXPECT_FALSE(fs::exists(home.file("elsewhere/ovrik-1.sock")));
        EXPECT_FALSE(fs::exists(home.file("nowhere")));
        EXPECT_TRUE(logged(c.said)) << log->messages("app").back();
    }
}

} // namespace
} // namespace ovrik::qt
