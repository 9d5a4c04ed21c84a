#include "platform/qt/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovrik::qt {

namespace {
constexpr const char* kReopen = "reopen\n";
constexpr int kTimeoutMs = 1000;

// The user at the other end of a connected local socket, by the kernel's account.
bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}
} // namespace

QString SingleInstance::socketPath() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QString::fromLocal8Bit(runtime) + "/ovrik.sock";
    return QDir::tempPath() + QString("/ovrik-%1.sock").arg(::getuid());
}

SingleInstance::SingleInstance(QString path) : path_(std::move(path)) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

bool SingleInstance::askRunningInstanceToReopen() {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    if (!peerIsSameUser(socket.socketDescriptor()))
        return false;
    socket.write(kReopen);
    socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void()> onReopen) {
    onReopen_ = std::move(onReopen);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered, so a socket file left at the path is from an instance that ended badly.
    // Remove it only when it is ours: another user's file there is a squatter to refuse.
    struct stat st {};
    const QByteArray native = QFile::encodeName(path_);
    if (::lstat(native.constData(), &st) == 0) {
        if (st.st_uid != ::getuid() || !S_ISSOCK(st.st_mode))
            return false;
        QLocalServer::removeServer(path_);
    }
    if (!server_->listen(path_))
        return false;
    QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] { accept(); });
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const bool reopen = socket->readLine(64) == kReopen;
            socket->disconnectFromServer();
            if (reopen && onReopen_)
                onReopen_();
        });
    }
}

} // namespace ovrik::qt
