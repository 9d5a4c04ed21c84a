#include "platform/qt/InstanceServer.h"

#include "platform/qt/PrivateFolder.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ovrik::qt {

namespace {
constexpr const char* kRequest = "reopen";
constexpr const char* kTaken = "taken\n";
constexpr const char* kAnswer = "ok\n";
// Connections taken per wake-up, so that a flood cannot hold the main thread.
constexpr int kAcceptsPerWakeUp = 64;
constexpr auto kPauseWhenOutOfDescriptors = std::chrono::milliseconds(200);

bool peerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// Lets a notifier go from inside its own signal: switched off now, deleted by the event loop.
void retire(QSocketNotifier*& notifier) {
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

std::string errorText(int error) {
    return std::strerror(error);
}
} // namespace

InstanceServer::InstanceServer(QString path, platform::Runtime& runtime,
                               std::shared_ptr<platform::LogSink> log, OnReopen onReopen, Limits limits)
    : path_(std::move(path)), runtime_(runtime), log_(std::move(log)), onReopen_(std::move(onReopen)),
      limits_(limits), self_(std::make_shared<InstanceServer*>(this)) {}

InstanceServer::~InstanceServer() {
    *self_ = nullptr;
    if (checkTimer_)
        checkTimer_->invalidate();
    for (auto& [id, peer] : peers_) {
        if (peer.deadline)
            peer.deadline->cancel();
        ::close(peer.fd);
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        // Only the file this server made: a later instance may already have its own there.
        struct stat st {};
        const QByteArray native = QFile::encodeName(path_);
        if (::lstat(native.constData(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
            ::unlink(native.constData());
    }
    letGoOfReserve();
    // The notifiers are children of this object and go with it.
}

bool InstanceServer::start() {
    takeReserve();
    if (!checkTimer_) {
        checkTimer_ = runtime_.scheduleTimer(limits_.socketCheck, true, limits_.socketCheck / 5,
                                             [weak = std::weak_ptr(self_)] {
                                                 if (auto self = weak.lock(); self && *self)
                                                     (*self)->checkSocketFile();
                                             });
    }
    auto failure = makeListener();
    if (failure)
        log(platform::LogLevel::Error, "cannot make the instance socket " +
                                           QFile::encodeName(path_).toStdString() + ": " + *failure +
                                           "; a later start cannot reach this one");
    return !failure;
}

std::optional<std::string> InstanceServer::makeListener() {
    const QByteArray native = QFile::encodeName(path_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(native.size()) >= sizeof address.sun_path)
        return "the path is too long for a socket";
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    // The display's claim is ours, so a socket file of ours at the path is from an instance that
    // ended badly, or one this server made; another user's file, or anything but a socket, is
    // refused.
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (st.st_uid != ::getuid() || !S_ISSOCK(st.st_mode))
            return std::string("something else is in its place");
        ::unlink(native.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errorText(errno);
    // Its folder is looked at again each time, not only at the start: a cleaner of the temporary
    // folder may have taken it, and anyone may have put something else at its name since. Made
    // again as it was, the user's own and closed; a link there is followed only to such a folder.
    const auto slash = native.lastIndexOf('/');
    if (slash > 0) {
        const std::string folder = native.left(slash).toStdString();
        struct stat found {};
        std::optional<std::string> problem;
        if (::stat(folder.c_str(), &found) != 0) {
            const int error = errno;
            if (error != ENOENT)
                problem = "its folder " + folder + " cannot be used: " + errorText(error);
            else if (auto unmade = makePrivateFolder(folder))
                problem = "its folder is gone and cannot be made again: " + *unmade;
        } else if ((problem = unsafeFolder(found))) {
            problem = "its folder " + folder + " cannot be trusted: " + *problem;
        }
        if (problem) {
            ::close(fd);
            return problem;
        }
    }
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (bound != 0 || ::chmod(native.constData(), 0600) != 0 || ::listen(fd, 16) != 0 ||
        ::lstat(native.constData(), &st) != 0) {
        const int error = errno;
        ::close(fd);
        return errorText(error);
    }
    listenFd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    QObject::connect(listenNotifier_, &QSocketNotifier::activated, this, [this] { acceptPending(); });
    return std::nullopt;
}

void InstanceServer::closeListener() {
    retire(listenNotifier_);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
}

void InstanceServer::rebuild(const std::string& why) {
    closeListener();
    if (auto failure = makeListener())
        log(platform::LogLevel::Error,
            why + "; cannot make it again (" + *failure + "), trying again in a while");
    else
        log(platform::LogLevel::Error, why + "; made it again");
}

void InstanceServer::acceptPending() {
    for (int taken = 0; taken < kAcceptsPerWakeUp && listenFd_ >= 0; ++taken) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            switch (error) {
            case EAGAIN:
                return;
            case EINTR:
            case ECONNABORTED:
            case EPROTO:
                continue;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                turnAwayForLackOfDescriptors();
                return;
            default:
                rebuild("the instance socket stopped taking connections (" + errorText(error) + ")");
                return;
            }
        }
        outOfDescriptorsSaid_ = false;
        if (peers_.size() >= limits_.maxPeers || !peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        const int id = nextPeerId_++;
        Peer& peer = peers_[id];
        peer.fd = fd;
        peer.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        QObject::connect(peer.notifier, &QSocketNotifier::activated, this, [this, id] { read(id); });
        peer.deadline = platform::makeWorkItem([weak = std::weak_ptr(self_), id] {
            if (auto self = weak.lock(); self && *self)
                (*self)->expire(id);
        });
        runtime_.main().asyncAfter(limits_.deadline, peer.deadline);
    }
}

void InstanceServer::takeReserve() {
    if (reserve_[0] < 0 && ::pipe2(reserve_, O_CLOEXEC) != 0)
        reserve_[0] = reserve_[1] = -1;
}

void InstanceServer::letGoOfReserve() {
    for (int& fd : reserve_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void InstanceServer::turnAwayForLackOfDescriptors() {
    auto say = [this] {
        if (outOfDescriptorsSaid_)
            return;
        log(platform::LogLevel::Error,
            "out of file descriptors: turning away connections to the instance socket until some are free");
        outOfDescriptorsSaid_ = true;
    };
    // With the reserve let go, the waiting connection is taken off the queue and closed; otherwise
    // the listener would be woken for it again at once, for as long as it waits.
    if (reserve_[0] >= 0) {
        letGoOfReserve();
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        say();
        takeReserve();
        if (fd >= 0)
            return;
    }
    say();
    // Not even that: listen again a little later rather than spin.
    if (listenNotifier_)
        listenNotifier_->setEnabled(false);
    runtime_.main().asyncAfter(kPauseWhenOutOfDescriptors, [weak = std::weak_ptr(self_)] {
        auto self = weak.lock();
        if (!self || !*self)
            return;
        InstanceServer& server = **self;
        server.takeReserve();
        if (server.listenNotifier_)
            server.listenNotifier_->setEnabled(true);
    });
}

void InstanceServer::read(int id) {
    auto it = peers_.find(id);
    if (it == peers_.end())
        return;
    Peer& peer = it->second;
    char buffer[256];
    const size_t room = limits_.maxLine - std::min(limits_.maxLine, peer.received.size());
    const ssize_t n = ::recv(peer.fd, buffer, std::min(sizeof buffer, room), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        drop(id, "left without a request");
        return;
    }
    peer.received.append(buffer, static_cast<size_t>(n));
    const auto newline = peer.received.find('\n');
    if (newline == std::string::npos) {
        if (peer.received.size() >= limits_.maxLine)
            drop(id, "sent a line longer than the limit");
        return;
    }
    if (peer.received.compare(0, newline, kRequest) != 0) {
        drop(id, "sent an unknown request");
        return;
    }
    // The later start tells its user what was done as soon as it is answered, so the answer
    // comes once the request has been carried out, not when it arrived. That it arrived is said at
    // once: carrying it out (making a window) may take seconds on a loaded machine, and a later
    // start takes silence for an instance that is stuck.
    peer.asked = true;
    retire(peer.notifier);
    [[maybe_unused]] const auto sent =
        ::send(peer.fd, kTaken, std::strlen(kTaken), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (peer.deadline)
        peer.deadline->cancel();
    peer.deadline = platform::makeWorkItem([weak = std::weak_ptr(self_), id] {
        if (auto self = weak.lock(); self && *self)
            (*self)->expire(id);
    });
    runtime_.main().asyncAfter(limits_.answerDeadline, peer.deadline);
    log(platform::LogLevel::Debug, "a later start asked for the settings window");
    if (!onReopen_) {
        answer(id);
        return;
    }
    onReopen_([weak = std::weak_ptr(self_), id] {
        if (auto self = weak.lock(); self && *self)
            (*self)->answer(id);
    });
}

void InstanceServer::answer(int id) {
    auto it = peers_.find(id);
    if (it == peers_.end())
        return;
    [[maybe_unused]] const auto sent =
        ::send(it->second.fd, kAnswer, std::strlen(kAnswer), MSG_DONTWAIT | MSG_NOSIGNAL);
    drop(id, nullptr);
}

void InstanceServer::expire(int id) {
    auto it = peers_.find(id);
    if (it == peers_.end())
        return;
    drop(id, it->second.asked ? "was not answered in time" : "sent no request in time");
}

void InstanceServer::drop(int id, const char* why) {
    auto it = peers_.find(id);
    if (it == peers_.end())
        return;
    Peer& peer = it->second;
    if (why)
        log(platform::LogLevel::Debug,
            std::string("a connection to the instance socket ") + why + "; closed it");
    if (peer.deadline)
        peer.deadline->cancel();
    retire(peer.notifier);
    ::close(peer.fd);
    peers_.erase(it);
}

void InstanceServer::checkSocketFile() {
    const QByteArray native = QFile::encodeName(path_);
    if (listenFd_ < 0) {
        // Said when it failed; said again only once it works.
        if (!makeListener())
            log(platform::LogLevel::Notice, "made the instance socket " + native.toStdString() + " again");
        return;
    }
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(listenFd_, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) {
        rebuild("the instance socket stopped listening");
        return;
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)
        rebuild("the instance socket " + native.toStdString() + " was removed");
}

void InstanceServer::log(platform::LogLevel level, const std::string& message) {
    if (log_)
        log_->write({"com.fennmoor.ovrik", "app", level, message});
}

} // namespace ovrik::qt
