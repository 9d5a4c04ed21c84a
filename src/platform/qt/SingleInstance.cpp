#include "platform/qt/SingleInstance.h"

#include "platform/qt/PrivateFolder.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ovrik::qt {

namespace {
constexpr const char* kReopen = "reopen\n";
constexpr const char* kTaken = "taken\n";
constexpr const char* kDone = "ok\n";
constexpr int kTimeoutMs = 1000;
// An instance whose main loop runs reads the request and says so within a moment; a busy one may
// take longer, hence a margin.
constexpr int kTakenTimeoutMs = 2000;
// The answer comes once the running instance has shown its settings window, which it may have to
// make first, on a machine that may be loaded: longer than the instance gives itself to answer.
constexpr int kDoneTimeoutMs = 20000;

// The user at the other end of a connected local socket, by the kernel's account.
bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// What is wrong with an entry at `st` that only this user should have made: nothing when it is
// of `type`, this user's, and neither a link nor open to others' writing.
std::optional<std::string> untrusted(const struct stat& st, mode_t type, const char* typeName) {
    if (S_ISLNK(st.st_mode))
        return std::string("it is a symbolic link");
    if ((st.st_mode & S_IFMT) != type)
        return std::string("it is not a ") + typeName;
    if (st.st_uid != ::getuid())
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return std::string("others may write to it");
    return std::nullopt;
}

// A running instance takes a request within a fraction of a second; one whose socket takes the
// connection but says nothing this many times in a row (kTakenTimeoutMs each) is taken for frozen.
constexpr int kSilencesBeforeGivingUp = 2;

enum class Handover { taken, refused, silent, unconfirmed };

// How recent the main thread's last work must be for the instance to count as at work; and for how
// long at most an instance at work that does not answer is waited for.
constexpr auto kWorkShows = std::chrono::seconds(2);
constexpr auto kBusyPatience = std::chrono::seconds(30);

// The processor time the main thread of process `pid` has had, in clock ticks; none when it
// cannot be read.
std::optional<unsigned long long> mainThreadTime(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // "pid (name) state ppid ...": the name may hold anything, so the fields are counted from its end.
    const auto nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    const char* field = text.c_str() + nameEnd + 1;
    unsigned long long total = 0;
    for (int index = 3; index <= 15; ++index) {
        while (*field == ' ')
            ++field;
        if (!*field)
            return std::nullopt;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(field, &end, 10);
        // 14 and 15: user and system time.
        if (index >= 14)
            total += value;
        field = end && end != field ? end : field + std::strcspn(field, " ");
    }
    return total;
}

// Whether the running instance's main thread is at work: it has had processor time lately, and
// it has not been waited for too long already. An instance that is starting, or making a window on
// a loaded machine, is at work; one that is stuck waits and does nothing.
class WorkWatch {
public:
    explicit WorkWatch(int pid)
        : pid_(pid), begun_(std::chrono::steady_clock::now()), seen_(mainThreadTime(pid)) {}
    bool atWork() {
        const auto now = std::chrono::steady_clock::now();
        const auto time = mainThreadTime(pid_);
        if (time && seen_ && *time > *seen_)
            worked_ = now;
        seen_ = time;
        return now - worked_ < kWorkShows && now - begun_ < kBusyPatience;
    }

private:
    int pid_;
    std::chrono::steady_clock::time_point begun_;
    std::chrono::steady_clock::time_point worked_{};
    std::optional<unsigned long long> seen_;
};

enum class Wait { line, closed, timedOut };

// Adds to `line` what comes until a line break, the peer closes, or `timeoutMs` passes.
Wait readLine(int fd, std::string& line, int timeoutMs) {
    const timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char byte = 0;
    ssize_t n = 0;
    while (line.size() < 16 && (n = ::recv(fd, &byte, 1, 0)) == 1) {
        line.push_back(byte);
        if (byte == '\n')
            return Wait::line;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Wait::timedOut : Wait::closed;
}

// One attempt to hand the request over: taken when a same-user listener answered that it carried
// it out. A listener that is busy with other connections closes this one unanswered (refused, as
// when nothing listens); one that lets the wait for its taking the request run out twice while it
// does no work is silent (the request stays with it meanwhile: never sent twice to an instance
// at work); one that took it and did not say it was carried out is unconfirmed. Only a socket of
// this user's is talked to: a link at its name may lead to another display's instance.
Handover sendReopen(const QByteArray& path, std::string& refused, WorkWatch& work) {
    const auto fail = [&](const std::string& why) {
        refused = "not talking to the instance socket " + path.toStdString() + ": " + why;
        return Handover::refused;
    };
    // Its folder must be one only this user can put anything in: the display told where it is,
    // and whoever can reach the display can write that.
    const auto slash = path.lastIndexOf('/');
    if (!path.startsWith('/') || slash < 1)
        return fail("it is not in a folder of the user's own");
    struct stat folder {};
    if (::stat(path.left(slash).constData(), &folder) == 0) {
        if (auto problem = unsafeFolder(folder))
            return fail("its folder " + path.left(slash).toStdString() + " cannot be trusted: " + *problem);
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        if (auto problem = untrusted(st, S_IFSOCK, "socket"))
            return fail(*problem);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        return Handover::refused;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Handover::refused;
    timeval timeout{kTimeoutMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    bool taken =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && peerIsSameUser(fd);
    if (taken) {
        const size_t length = std::strlen(kReopen);
        taken = ::send(fd, kReopen, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
    }
    bool silent = false;
    bool unconfirmed = false;
    if (taken) {
        std::string answer;
        Wait wait = Wait::timedOut;
        for (int silences = 0; silences < kSilencesBeforeGivingUp;) {
            wait = readLine(fd, answer, kTakenTimeoutMs);
            if (wait != Wait::timedOut)
                break;
            if (!work.atWork())
                ++silences;
        }
        if (answer == kTaken) {
            unconfirmed = true;
            answer.clear();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDoneTimeoutMs);
            do
                wait = readLine(fd, answer, kTakenTimeoutMs);
            while (wait == Wait::timedOut && (std::chrono::steady_clock::now() < until || work.atWork()));
        }
        taken = answer == kDone;
        unconfirmed = unconfirmed && !taken;
        silent = !taken && !unconfirmed && wait == Wait::timedOut;
    }
    ::close(fd);
    if (taken)
        return Handover::taken;
    return unconfirmed ? Handover::unconfirmed : silent ? Handover::silent : Handover::refused;
}
} // namespace

namespace {

// Age after which another private folder of ours, empty, is taken for left over: one made just now
// by a start beside this one is about to hold its socket.
constexpr auto kLeftOverAfter = std::chrono::minutes(1);

// A folder of this user's in the temporary folder whose name no one can foresee, for when the usual
// name is taken: one of ours made earlier when there is one, so that they do not pile up, else a
// new one. Only a folder of the form this makes that is ours and closed is taken for ours; of
// several, the first by name is used and the others, once empty and unused for a while, removed.
std::optional<std::string> unforeseeableFolder(const std::string& temporaryFolder, std::string& why) {
    const std::string prefix = "ovrik-" + std::to_string(::getuid()) + "-";
    auto isOurForm = [&prefix](const std::string& name) {
        return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                           [](unsigned char c) { return std::isalnum(c) != 0; });
    };
    struct Found {
        std::string name;
        struct stat st;
    };
    std::vector<Found> ours;
    if (DIR* dir = ::opendir(temporaryFolder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            Found found{entry->d_name, {}};
            if (isOurForm(found.name) &&
                ::fstatat(::dirfd(dir), entry->d_name, &found.st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !unsafeFolder(found.st))
                ours.push_back(std::move(found));
        }
        ::closedir(dir);
    }
    std::sort(ours.begin(), ours.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
    std::optional<std::string> chosen;
    const auto now = std::chrono::system_clock::now();
    for (const auto& found : ours) {
        const std::string path = temporaryFolder + "/" + found.name;
        if (!chosen) {
            if (!makePrivateFolder(path))
                chosen = path;
            continue;
        }
        const auto changed = std::chrono::system_clock::from_time_t(found.st.st_mtime);
        // Fails, as it should, while anything is in it.
        if (now - changed > kLeftOverAfter)
            ::rmdir(path.c_str());
    }
    if (chosen)
        return chosen;
    std::string made = temporaryFolder + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(made.data())) {
        why = "cannot make a folder in " + temporaryFolder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (auto problem = makePrivateFolder(made)) {
        why = made + ": " + *problem;
        return std::nullopt;
    }
    return made;
}

// The real user of process `pid`, from its status; none when there is no such process.
std::optional<uid_t> userOf(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "Uid:") {
            unsigned long uid = 0;
            if (status >> uid)
                return static_cast<uid_t>(uid);
            return std::nullopt;
        }
        status.ignore(4096, '\n');
    }
    return std::nullopt;
}

} // namespace

SingleInstance::RuntimeFolder SingleInstance::runtimeFolder(const std::optional<std::string>& xdgRuntimeDir,
                                                            const std::string& temporaryFolder) {
    RuntimeFolder out;
    if (xdgRuntimeDir) {
        struct stat st {};
        // The variable is the user's own word, so a link there is followed.
        auto problem = ::stat(xdgRuntimeDir->c_str(), &st) == 0
                           ? unsafeFolder(st)
                           : std::optional(std::string(std::strerror(errno)));
        if (!problem) {
            out.path = *xdgRuntimeDir;
            return out;
        }
        out.said = "the runtime folder " + *xdgRuntimeDir + " (XDG_RUNTIME_DIR) is not safe: " + *problem;
    }
    // A name others can guess, in a folder all can write: made here and checked after, never
    // taken as found unless it is ours and closed.
    const std::string folder = temporaryFolder + "/ovrik-" + std::to_string(::getuid());
    const auto problem = makePrivateFolder(folder);
    const std::string before = out.said.empty() ? "" : out.said + "; ";
    if (!problem) {
        out.path = folder;
        if (!out.said.empty())
            out.said = before + "using " + folder + " instead";
        return out;
    }
    // Someone else took the name first: refused, but not allowed to keep the program from
    // starting.
    out.said = before + "cannot use the private folder " + folder + ": " + *problem;
    std::string why;
    out.path = unforeseeableFolder(temporaryFolder, why);
    out.said += out.path ? "; using " + *out.path + " instead" : "; nor another one: " + why;
    return out;
}

QString SingleInstance::socketPath(const std::string& runtimeFolder, const std::string& displayKey) {
    return QString::fromLocal8Bit(runtimeFolder) + "/ovrik-" + QString::fromLocal8Bit(displayKey) + ".sock";
}

std::string SingleInstance::hostName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return {};
    return host;
}

SingleInstance::Whose SingleInstance::whose(const Running& running, std::string* why) {
    auto notOurs = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return Whose::notOurs;
    };
    if (!running.host.empty() && running.host != hostName())
        return Whose::elsewhere;
    if (!running.pid || *running.pid <= 0)
        return notOurs("no process named");
    const auto user = userOf(*running.pid);
    if (!user)
        return notOurs("process " + std::to_string(*running.pid) + " has ended");
    if (*user != ::getuid())
        return notOurs("process " + std::to_string(*running.pid) + " is another user's");
    if (running.socket.empty())
        return Whose::ours;
    const auto slash = running.socket.rfind('/');
    if (!running.socket.starts_with('/') || slash == 0)
        return notOurs("its socket " + running.socket + " is not in a folder of the user's own");
    {
        const std::string folder = running.socket.substr(0, slash);
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0)
            if (auto problem = unsafeFolder(st))
                return notOurs("its socket's folder " + folder + " cannot be trusted: " + *problem);
    }
    return Whose::ours;
}

SingleInstance::SingleInstance(QString path) : path_(std::move(path)), primary_(true) {}

SingleInstance::SingleInstance(Running running) : running_(std::move(running)) {}

SingleInstance::~SingleInstance() {
    server_.reset();
}

bool SingleInstance::askRunningInstanceToReopen(std::chrono::milliseconds patience,
                                                const std::function<bool()>& stillThere) {
    left_ = false;
    if (primary_)
        return false;
    problem_.clear();
    const std::string process =
        running_.pid ? "process " + std::to_string(*running_.pid) : "no process named";
    std::string why;
    switch (whose(running_, &why)) {
    case Whose::elsewhere:
        problem_ = "the instance on this display runs on host " + running_.host + " (" + process +
                   "), where this start cannot reach it";
        return false;
    case Whose::notOurs:
        problem_ = "the instance on this display is no instance of this user's: " + why;
        return false;
    case Whose::ours:
        break;
    }
    if (running_.socket.empty()) {
        problem_ = "the instance on this display (" + process +
                   ") has no socket to be asked by: it could not make one, and its log says why";
        return false;
    }
    const QByteArray native(running_.socket.data(), static_cast<qsizetype>(running_.socket.size()));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // No socket yet, or silence, from an instance whose main thread is at work is that of one busy
    // starting or showing a window on a loaded machine, not of one that is stuck: waited for, up
    // to a limit.
    WorkWatch work(*running_.pid);
    for (;;) {
        const Handover outcome = sendReopen(native, problem_, work);
        if (outcome == Handover::taken)
            return true;
        if (!problem_.empty())
            return false;
        if (outcome == Handover::unconfirmed) {
            problem_ = "the instance on this display (" + process +
                       ") took the request but has not said that its settings are shown";
            return false;
        }
        if (stillThere && !stillThere()) {
            left_ = true;
            return false;
        }
        // Patience is for an instance still starting or busy; a silent one will not answer.
        if (outcome == Handover::silent || (std::chrono::steady_clock::now() >= deadline && !work.atWork()))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

bool SingleInstance::listen(platform::Runtime& runtime, std::shared_ptr<platform::LogSink> log,
                            InstanceServer::OnReopen onReopen, InstanceServer::Limits limits) {
    // Without a runtime folder there is no socket; the start said why.
    if (!primary_ || path_.isEmpty())
        return false;
    server_ = std::make_unique<InstanceServer>(path_, runtime, std::move(log), std::move(onReopen), limits);
    return server_->start();
}

void SingleInstance::checkSocket() {
    if (server_)
        server_->checkSocketFile();
}

} // namespace ovrik::qt
