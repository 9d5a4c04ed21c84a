#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace ovrik::qt {

// Keeps the program to one running instance per user: the first instance listens on a local
// socket in the user's runtime folder; a later start connects, asks it to re-open and leaves.
// Both ends check that the other side belongs to the same user.
class SingleInstance : public QObject {
public:
    // $XDG_RUNTIME_DIR/ovrik.sock, or a per-user name in the temporary folder without one.
    static QString socketPath();

    explicit SingleInstance(QString path = socketPath());
    ~SingleInstance() override;

    // True when a running instance of this user took the request; this process should then end.
    bool askRunningInstanceToReopen();
    // Starts answering later starts; `onReopen` runs on the main thread for each request.
    // False when the socket cannot be created.
    bool listen(std::function<void()> onReopen);

private:
    void accept();

    QString path_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onReopen_;
};

} // namespace ovrik::qt
