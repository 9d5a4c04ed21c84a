#pragma once

#include "platform/LogSink.h"
#include "platform/Runtime.h"
#include "platform/qt/InstanceServer.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovrik::qt {

// Keeps the program to one running instance per user and X display. Making the object takes an
// exclusive lock on a file in the user's runtime folder, held until the object goes: whoever
// holds it is the running instance, decided atomically however close together two starts are.
// The holder listens on a local socket beside it; a later start connects, asks it to re-open,
// waits for its answer and leaves. Both ends check that the other side belongs to the same user.
class SingleInstance {
public:
    // Where lock and socket go: XDG_RUNTIME_DIR when it is a folder of this user's closed to
    // others, else <temporaryFolder>/ovrik-<uid>, made 0700 and checked after it is made (found
    // there, it must be ours and closed too). Anyone can take that name first, so when what is
    // there is not ours a folder of a name no one can foresee is made instead, with mkdtemp, as
    // <temporaryFolder>/ovrik-<uid>-XXXXXX; a link in `ownFolder` (a folder of the user's own,
    // made when missing) leads later starts to it, runtime-<host name>, for as long as it is
    // there and still ours and closed. Starts choose under a lock beside that link, so two at
    // once end up in the same folder.
    struct RuntimeFolder {
        std::optional<std::string> path; // none: there is no safe one
        std::string said;                // why not, or why not the usual one; empty when all is well
    };
    static RuntimeFolder runtimeFolder(const std::optional<std::string>& xdgRuntimeDir,
                                       const std::string& temporaryFolder, const std::string& ownFolder);
    // ovrik-<display>.sock in the runtime folder. `displayKey` is a piece of a file name
    // (DisplayName::fileKey()).
    static QString socketPath(const std::string& runtimeFolder, const std::string& displayKey);

    // Takes the lock (`lockPath` empty: the socket's path ending in ".lock" instead of ".sock").
    // Needs no QCoreApplication, so it can come before everything else.
    explicit SingleInstance(QString path, QString lockPath = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process holds the lock.
    bool isPrimary() const { return primary_; }
    // Why this start must not go on, when the lock or the socket cannot be trusted (a link, a
    // file of another user's, …): then it is not the primary and asks no one to re-open.
    const std::string& problem() const { return problem_; }

    // For a start that is not the primary: asks the running instance to re-open, waiting up to
    // `patience` for it to listen and answer (it may still be starting, or busy with others).
    // True when it carried the request out; this process should then end. False at once, with
    // problem() set, when the socket is not this user's own socket. Plain sockets: needs no
    // QCoreApplication.
    // A running instance that takes the connection but lets two answers in a row time out (two
    // seconds each) is frozen: the ask ends then rather than at the end of its patience.
    bool askRunningInstanceToReopen(std::chrono::milliseconds patience = std::chrono::seconds(5));
    // For a start that is not the primary: the process id of the instance holding the lock, as
    // the kernel lists it; absent where it cannot be read.
    std::optional<int> lockHolder() const;
    // For the primary: starts answering later starts; `onReopen` runs on the main thread for
    // each request, and the later start is answered when it calls the answer it is given (within
    // the limits' deadline, or the connection is closed unanswered). False, with the reason
    // logged, when the socket cannot be created now (the server keeps trying). The runtime must
    // outlive the listening: see stopListening().
    bool listen(platform::Runtime& runtime, std::shared_ptr<platform::LogSink> log,
                InstanceServer::OnReopen onReopen, InstanceServer::Limits limits = {});
    // Stops answering and removes the socket; the lock stays until the object goes.
    void stopListening() { server_.reset(); }
    const InstanceServer* server() const { return server_.get(); }

private:
    QString path_;
    int lockFd_ = -1;
    bool primary_ = false;
    std::string problem_;
    std::unique_ptr<InstanceServer> server_;
};

} // namespace ovrik::qt
