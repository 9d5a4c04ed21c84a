#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovrik::qt {

// Keeps the program to one running instance per user. Making the object takes an exclusive lock
// on a file in the user's runtime folder, held until the object goes: whoever holds it is the
// running instance, decided atomically however close together two starts are. The holder listens
// on a local socket beside it; a later start connects, asks it to re-open and leaves. Both ends
// check that the other side belongs to the same user.
class SingleInstance : public QObject {
public:
    // ovrik.sock in the user's runtime folder, or a per-user name in the temporary folder
    // without one.
    static QString socketPath(const std::optional<std::string>& runtimeDir);

    // Takes the lock (`lockPath` empty: the socket's path ending in ".lock" instead of ".sock").
    // Needs no QCoreApplication, so it can come before everything else.
    explicit SingleInstance(QString path, QString lockPath = {});
    ~SingleInstance() override;

    // True when this process holds the lock, or when no lock could be made at all (then nothing
    // can be coordinated and the start goes ahead).
    bool isPrimary() const { return primary_; }

    // For a start that is not the primary: asks the running instance to re-open, waiting up to
    // `patience` for it to listen (it may still be starting). True when it took the request;
    // this process should then end. Plain sockets: needs no QCoreApplication.
    bool askRunningInstanceToReopen(std::chrono::milliseconds patience = std::chrono::seconds(5));
    // For the primary: starts answering later starts; `onReopen` runs on the main thread for
    // each request. False when the socket cannot be created.
    bool listen(std::function<void()> onReopen);

private:
    void accept();

    QString path_;
    int lockFd_ = -1;
    bool primary_ = false;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onReopen_;
};

} // namespace ovrik::qt
