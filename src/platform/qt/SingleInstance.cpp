#include "platform/qt/SingleInstance.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace ovrik::qt {

namespace {
constexpr const char* kReopen = "reopen\n";
constexpr const char* kTaken = "ok\n";
constexpr int kTimeoutMs = 1000;
// The answer comes once the running instance has shown its settings window, which it may have to
// make first: longer than taking the request would need.
constexpr int kAnswerTimeoutMs = 2000;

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

// Creates or opens the lock file, refusing a link or another user's file planted at its name;
// -1 with `why` when it cannot be used.
int openLockFile(const QByteArray& path, std::string& why) {
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (auto problem = untrusted(st, S_IFREG, "regular file")) {
        why = *problem;
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// The folder's fault as a runtime folder, if any: it must be a folder of this user's that no
// one else can enter. `st` from lstat for a name others could have planted, stat otherwise.
std::optional<std::string> unsafeFolder(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return std::string("it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return std::string("it is not a folder");
    if (st.st_uid != ::getuid())
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("it is open to other users (mode ") + mode + ")";
    }
    return std::nullopt;
}

// A running instance answers within a fraction of a second; one whose socket takes the connection
// but says nothing this many times in a row (kAnswerTimeoutMs each) is taken for frozen.
constexpr int kSilencesBeforeGivingUp = 2;

enum class Handover { taken, refused, silent };

// One attempt to hand the request over: taken when a same-user listener answered that it took it.
// A listener that is busy with other connections closes this one unanswered (refused, as when
// nothing listens); one that lets the wait for its answer run out is silent. Only a socket of
// this user's is talked to: a link at its name may lead to another display's instance.
Handover sendReopen(const QByteArray& path, std::string& refused) {
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        if (auto problem = untrusted(st, S_IFSOCK, "socket")) {
            refused = "not talking to the instance socket " + path.toStdString() + ": " + *problem;
            return Handover::refused;
        }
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
    if (taken) {
        const timeval answerTimeout{kAnswerTimeoutMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &answerTimeout, sizeof answerTimeout);
        std::string answer;
        char buffer[8];
        ssize_t n = 0;
        while (answer.size() < std::strlen(kTaken) && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<size_t>(n));
        taken = answer == kTaken;
        silent = !taken && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    ::close(fd);
    return taken ? Handover::taken : silent ? Handover::silent : Handover::refused;
}
} // namespace

namespace {

// Where a folder of this user's in the temporary folder is found again when the usual name is
// taken: a link in a folder only the user can change. Made under `lock`, held by the caller.
std::optional<std::string> unforeseeableFolder(const std::string& temporaryFolder,
                                               const std::string& ownFolder, std::string& why) {
    if (ownFolder.empty()) {
        why = "there is no folder of the user's own to note another one in";
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(ownFolder, ec);
    struct stat own {};
    // A link to the user's own folder is the user's choice: followed.
    if (::stat(ownFolder.c_str(), &own) != 0) {
        why = ownFolder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISDIR(own.st_mode) || own.st_uid != ::getuid() || (own.st_mode & (S_IWGRP | S_IWOTH))) {
        why = ownFolder + " is not a folder of the user's own closed to others' writing";
        return std::nullopt;
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0' || std::strchr(host, '/'))
        std::strcpy(host, "localhost");
    const std::string pointer = ownFolder + "/runtime-" + host;
    const std::string prefix = temporaryFolder + "/ovrik-" + std::to_string(::getuid()) + "-";

    const int lock = ::open((pointer + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        why = pointer + ".lock: " + std::strerror(errno);
        return std::nullopt;
    }
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::optional<std::string> found;
    char target[4096];
    const ssize_t n = ::readlink(pointer.c_str(), target, sizeof target - 1);
    if (n > 0) {
        const std::string noted(target, static_cast<size_t>(n));
        struct stat st {};
        // Only a folder of the form this makes, and still ours and closed: the temporary folder
        // may have been emptied since, and the name taken by someone else.
        if (noted.starts_with(prefix) && noted.find('/', prefix.size()) == std::string::npos &&
            ::lstat(noted.c_str(), &st) == 0 && !unsafeFolder(st))
            found = noted;
    }
    if (!found) {
        std::string made = prefix + "XXXXXX";
        struct stat st {};
        if (!::mkdtemp(made.data())) {
            why = std::string("cannot make a folder in ") + temporaryFolder + ": " + std::strerror(errno);
        } else if (::lstat(made.c_str(), &st) != 0 || unsafeFolder(st)) {
            why = made + " is not as it was made";
        } else {
            // Noted under a new name first, so that the link is always whole.
            const std::string next = pointer + ".new-" + std::to_string(::getpid());
            ::unlink(next.c_str());
            if (::symlink(made.c_str(), next.c_str()) != 0 || ::rename(next.c_str(), pointer.c_str()) != 0) {
                why = "cannot note " + made + " in " + pointer + ": " + std::strerror(errno);
                ::unlink(next.c_str());
                ::rmdir(made.c_str());
            } else {
                found = made;
            }
        }
    }
    ::close(lock); // lets the lock go
    return found;
}

} // namespace

SingleInstance::RuntimeFolder SingleInstance::runtimeFolder(const std::optional<std::string>& xdgRuntimeDir,
                                                            const std::string& temporaryFolder,
                                                            const std::string& ownFolder) {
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
    std::optional<std::string> problem;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = std::strerror(errno);
    } else {
        struct stat st {};
        problem = ::lstat(folder.c_str(), &st) == 0 ? unsafeFolder(st)
                                                    : std::optional(std::string(std::strerror(errno)));
    }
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
    out.path = unforeseeableFolder(temporaryFolder, ownFolder, why);
    out.said += out.path ? "; using " + *out.path + " instead" : "; nor another one: " + why;
    return out;
}

QString SingleInstance::socketPath(const std::string& runtimeFolder, const std::string& displayKey) {
    return QString::fromLocal8Bit(runtimeFolder) + "/ovrik-" + QString::fromLocal8Bit(displayKey) + ".sock";
}

SingleInstance::SingleInstance(QString path, QString lockPath) : path_(std::move(path)) {
    if (lockPath.isEmpty())
        lockPath = (path_.endsWith(".sock") ? path_.chopped(5) : path_) + ".lock";
    std::string why;
    lockFd_ = openLockFile(QFile::encodeName(lockPath), why);
    if (lockFd_ < 0) {
        // Going ahead without the lock could run two instances that fight over every chord.
        problem_ = "cannot use the instance lock " + QFile::encodeName(lockPath).toStdString() + ": " + why +
                   "; not starting, so as not to run twice";
        return;
    }
    int taken;
    do
        taken = ::flock(lockFd_, LOCK_EX | LOCK_NB);
    while (taken != 0 && errno == EINTR);
    primary_ = taken == 0;
}

SingleInstance::~SingleInstance() {
    server_.reset();
    // Closing the file lets the lock go.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

bool SingleInstance::askRunningInstanceToReopen(std::chrono::milliseconds patience) {
    if (primary_ || !problem_.empty())
        return false;
    const QByteArray native = QFile::encodeName(path_);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int silences = 0;
    for (;;) {
        const Handover outcome = sendReopen(native, problem_);
        if (outcome == Handover::taken)
            return true;
        if (!problem_.empty())
            return false;
        // Patience is for an instance still starting or busy; a silent one will not answer.
        silences = outcome == Handover::silent ? silences + 1 : 0;
        if (silences >= kSilencesBeforeGivingUp || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

std::optional<int> SingleInstance::lockHolder() const {
    struct stat lock {};
    if (primary_ || lockFd_ < 0 || ::fstat(lockFd_, &lock) != 0)
        return std::nullopt;
    // Each line: "<n>: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> <start> <end>", the
    // device numbers in hexadecimal.
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return std::nullopt;
    std::optional<int> holder;
    char line[256];
    while (!holder && std::fgets(line, sizeof line, locks)) {
        char kind[16] = {};
        int pid = 0;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%*d: %15s %*s %*s %d %x:%x:%lu", kind, &pid, &devMajor, &devMinor, &inode) ==
                5 &&
            std::strcmp(kind, "FLOCK") == 0 && inode == lock.st_ino && devMajor == major(lock.st_dev) &&
            devMinor == minor(lock.st_dev) && pid > 0)
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

bool SingleInstance::listen(platform::Runtime& runtime, std::shared_ptr<platform::LogSink> log,
                            InstanceServer::OnReopen onReopen, InstanceServer::Limits limits) {
    if (!primary_)
        return false;
    server_ = std::make_unique<InstanceServer>(path_, runtime, std::move(log), std::move(onReopen), limits);
    return server_->start();
}

} // namespace ovrik::qt
