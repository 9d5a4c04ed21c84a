#include "platform/qt/SingleInstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// The user at the other end of a connected local socket, by the kernel's account.
bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// Creates or opens the lock file, refusing a link or another user's file planted at its name.
int openLockFile(const QByteArray& path) {
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// A running instance answers within milliseconds; one whose socket takes the connection but says
// nothing this many times in a row (kTimeoutMs each) is taken for frozen.
constexpr int kSilencesBeforeGivingUp = 2;

enum class Handover { taken, refused, silent };

// One attempt to hand the request over: taken when a same-user listener answered that it took it.
// A listener that is busy with other connections closes this one unanswered (refused, as when
// nothing listens); one that lets the wait for its answer run out is silent.
Handover sendReopen(const QByteArray& path) {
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
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    bool taken =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && peerIsSameUser(fd);
    if (taken) {
        const size_t length = std::strlen(kReopen);
        taken = ::send(fd, kReopen, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
    }
    bool silent = false;
    if (taken) {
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

QString SingleInstance::socketPath(const std::optional<std::string>& runtimeDir,
                                   const std::string& displayKey) {
    const QString key = QString::fromLocal8Bit(displayKey);
    if (runtimeDir)
        return QString::fromLocal8Bit(*runtimeDir) + "/ovrik-" + key + ".sock";
    return QDir::tempPath() + QString("/ovrik-%1-%2.sock").arg(::getuid()).arg(key);
}

SingleInstance::SingleInstance(QString path, QString lockPath) : path_(std::move(path)) {
    if (lockPath.isEmpty())
        lockPath = (path_.endsWith(".sock") ? path_.chopped(5) : path_) + ".lock";
    lockFd_ = openLockFile(QFile::encodeName(lockPath));
    if (lockFd_ < 0) {
        std::fprintf(stderr,
                     "ovrik: cannot make the instance lock %s: %s; not checking for another instance\n",
                     QFile::encodeName(lockPath).constData(), std::strerror(errno));
        primary_ = true;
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
    if (primary_)
        return false;
    const QByteArray native = QFile::encodeName(path_);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int silences = 0;
    for (;;) {
        const Handover outcome = sendReopen(native);
        if (outcome == Handover::taken)
            return true;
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
                            std::function<void()> onReopen, InstanceServer::Limits limits) {
    if (!primary_)
        return false;
    server_ = std::make_unique<InstanceServer>(path_, runtime, std::move(log), std::move(onReopen), limits);
    return server_->start();
}

} // namespace ovrik::qt
