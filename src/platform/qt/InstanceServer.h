#pragma once

#include "platform/LogSink.h"
#include "platform/Runtime.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class QSocketNotifier;

namespace ovrik::qt {

// The running instance's end of its local socket: a later start of the same user connects,
// sends "reopen" on one line, reads "taken" as soon as the request is read (so that it can tell an
// instance that is busy carrying it out from one that is stuck) and "ok" once the request is
// carried out: `onReopen` is given what answers it, to call when it is done. The socket belongs to
// its user, whose own programs may still misbehave, so the server holds against them: it serves at
// most `maxPeers` connections at once and closes the excess as it comes; a peer gets `deadline` to
// send one line of at most `maxLine` bytes, and its request then `answerDeadline` to be answered,
// or is dropped; running out of file descriptors turns
// connections away but never closes the listener; and a listener that fails, or whose socket
// file is removed (its folder too, by a cleaner of the temporary folder), is made again. Main
// thread only.
class InstanceServer : public QObject {
public:
    struct Limits {
        size_t maxPeers = 8;
        size_t maxLine = 64;
        platform::Duration deadline = std::chrono::seconds(3);
        // How often the socket file is checked for being still ours.
        platform::Duration socketCheck = std::chrono::seconds(10);
        // Showing a window may take a while on a loaded machine; the later start waits longer.
        platform::Duration answerDeadline = std::chrono::seconds(15);
    };
    // Sends the later start its answer and closes the connection; nothing once the server or the
    // connection is gone. Main thread only.
    using Answer = std::function<void()>;
    using OnReopen = std::function<void(Answer answer)>;

    // Nothing listens until start(). The runtime must outlive the server.
    InstanceServer(QString path, platform::Runtime& runtime, std::shared_ptr<platform::LogSink> log,
                   OnReopen onReopen, Limits limits);
    ~InstanceServer() override;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Creates the socket file and listens; false, with the reason logged, when it cannot. A
    // socket file of ours left at the path is replaced; anything else there is refused.
    bool start();

    // Makes the socket again if it is gone or stopped listening; also every `socketCheck`.
    void checkSocketFile();

    // Connections being served now.
    size_t peerCount() const { return peers_.size(); }
    bool isListening() const { return listenFd_ >= 0; }

private:
    struct Peer {
        int fd = -1;
        QSocketNotifier* notifier = nullptr; // a child of the server
        std::string received;
        bool asked = false; // its request was taken and is being carried out
        platform::WorkItemPtr deadline;
    };

    // Nothing when listening; otherwise why not.
    std::optional<std::string> makeListener();
    void closeListener();
    void rebuild(const std::string& why);
    void acceptPending();
    void turnAwayForLackOfDescriptors();
    void read(int id);
    void answer(int id);
    void expire(int id);
    void drop(int id, const char* why);
    void log(platform::LogLevel level, const std::string& message);

    QString path_;
    platform::Runtime& runtime_;
    std::shared_ptr<platform::LogSink> log_;
    OnReopen onReopen_;
    Limits limits_;

    int listenFd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    QSocketNotifier* listenNotifier_ = nullptr; // a child of the server
    // Two descriptors (a pipe) kept open to be let go when the process runs out: one accept can
    // then still take a waiting connection off the queue, to close it, and the log line about it
    // has a descriptor to spare.
    int reserve_[2] = {-1, -1};
    void takeReserve();
    void letGoOfReserve();
    bool outOfDescriptorsSaid_ = false;
    int nextPeerId_ = 0;
    std::map<int, Peer> peers_;
    platform::TimerPtr checkTimer_;
    // Lets tasks queued on the runtime know whether the server is still there.
    std::shared_ptr<InstanceServer*> self_;
};

} // namespace ovrik::qt
