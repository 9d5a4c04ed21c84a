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
    // ovrik-<display>.sock in the user's runtime folder, or a per-user name in the temporary
    // folder without one. `displayKey` is a piece of a file name (DisplayName::fileKey()).
    static QString socketPath(const std::optional<std::string>& runtimeDir, const std::string& displayKey);

    // Takes the lock (`lockPath` empty: the socket's path ending in ".lock" instead of ".sock").
    // Needs no QCoreApplication, so it can come before everything else.
    explicit SingleInstance(QString path, QString lockPath = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process holds the lock, or when no lock could be made at all (then nothing
    // can be coordinated and the start goes ahead).
    bool isPrimary() const { return primary_; }

    // For a start that is not the primary: asks the running instance to re-open, waiting up to
    // `patience` for it to listen and answer (it may still be starting, or busy with others).
    // True when it took the request; this process should then end. Plain sockets: needs no
    // QCoreApplication.
    // A running instance that takes the connection but lets two answers in a row time out (a
    // second each) is frozen: the ask ends then rather than at the end of its patience.
    bool askRunningInstanceToReopen(std::chrono::milliseconds patience = std::chrono::seconds(5));
    // For a start that is not the primary: the process id of the instance holding the lock, as
    // the kernel lists it; absent where it cannot be read.
    std::optional<int> lockHolder() const;
    // For the primary: starts answering later starts; `onReopen` runs on the main thread for
    // each request. False, with the reason logged, when the socket cannot be created now (the
    // server keeps trying). The runtime must outlive the listening: see stopListening().
    bool listen(platform::Runtime& runtime, std::shared_ptr<platform::LogSink> log,
                std::function<void()> onReopen, InstanceServer::Limits limits = {});
    // Stops answering and removes the socket; the lock stays until the object goes.
    void stopListening() { server_.reset(); }
    const InstanceServer* server() const { return server_.get(); }

private:
    QString path_;
    int lockFd_ = -1;
    bool primary_ = false;
    std::unique_ptr<InstanceServer> server_;
};

} // namespace ovrik::qt
