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

// The local socket by which a later start reaches the instance that runs on its display. Which
// start runs is not decided here but by the display itself (DisplayClaim), whatever folders two
// starts see; the instance that runs listens on a socket in its runtime folder, and the display
// tells a later start where that is. A later start connects, asks it to re-open, waits for its
// answer and leaves. Both ends check that the other side belongs to the same user, and a later
// start talks only to a socket of the user's own in a folder closed to others.
class SingleInstance {
public:
    // Where the socket goes: XDG_RUNTIME_DIR when it is a folder of this user's closed to others,
    // else <temporaryFolder>/ovrik-<uid>, made 0700 whatever the umask and checked after it is
    // made (found there, it must be ours and closed too). Anyone can take that name first, so
    // when what is there is not ours, a folder of the user's own of a name no one can foresee is
    // used instead, <temporaryFolder>/ovrik-<uid>-XXXXXX: one left by an earlier start when there
    // is one (so they do not pile up; other such folders of ours, empty and unused for a minute,
    // are removed), else a new one.
    struct RuntimeFolder {
        std::optional<std::string> path; // none: there is no safe one
        std::string said;                // why not, or why not the usual one; empty when all is well
    };
    static RuntimeFolder runtimeFolder(const std::optional<std::string>& xdgRuntimeDir,
                                       const std::string& temporaryFolder);
    // ovrik-<display>.sock in the runtime folder. `displayKey` is a piece of a file name
    // (DisplayName::fileKey()).
    static QString socketPath(const std::string& runtimeFolder, const std::string& displayKey);
    // This machine's name, as the instance that runs tells it to later starts.
    static std::string hostName();

    // What the display tells a later start of the instance that runs there.
    struct Running {
        std::optional<int> pid; // its process
        std::string host;       // the machine it runs on
        std::string socket;     // where it answers later starts; empty when it has no socket
    };
    // Whose the instance a record describes is, as far as this machine can tell.
    enum class Whose {
        ours,      // a process of this user's on this machine
        elsewhere, // on another machine, where its socket cannot be reached from here
        notOurs,   // not an instance of this user's: `why` says how it shows
    };
    // An instance of ours is a process of this user's, and names a socket in a folder of the
    // user's own closed to others, or none; a folder gone meanwhile (a cleaner) is no sign.
    static Whose whose(const Running& running, std::string* why = nullptr);

    // The instance that runs: it answers later starts at `path` once it listens.
    explicit SingleInstance(QString path);
    // A later start: `running` is what the display says of the instance that runs there.
    explicit SingleInstance(Running running);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True for the instance that runs.
    bool isPrimary() const { return primary_; }
    // Why a later start did not ask the running instance: its socket is not this user's own in
    // a folder closed to others, it has none, it runs on another machine.
    const std::string& problem() const { return problem_; }

    // For a later start: asks the running instance to re-open, waiting up to `patience` for it to
    // listen and answer (it may still be starting, or busy with others). True when it carried the
    // request out; this process should then end. False at once, with problem() set, when its
    // socket cannot be trusted. Plain sockets: needs no QCoreApplication.
    // A running instance that takes the connection but lets two answers in a row time out (two
    // seconds each) is frozen: the ask ends then rather than at the end of its patience.
    // `stillThere`, asked after each attempt that did not get through, says whether the instance
    // still runs; when it says no, the ask ends with runningLeft().
    bool askRunningInstanceToReopen(std::chrono::milliseconds patience = std::chrono::seconds(5),
                                    const std::function<bool()>& stillThere = {});
    // The last ask ended because the instance it asked left the display.
    bool runningLeft() const { return left_; }
    // For a later start: the process id of the instance that runs, as the display tells it.
    std::optional<int> runningPid() const { return running_.pid; }

    // For the primary: starts answering later starts; `onReopen` runs on the main thread for
    // each request, and the later start is answered when it calls the answer it is given (within
    // the limits' deadline, or the connection is closed unanswered). False, with the reason
    // logged, when the socket cannot be created now (the server keeps trying). The runtime must
    // outlive the listening: see stopListening().
    bool listen(platform::Runtime& runtime, std::shared_ptr<platform::LogSink> log,
                InstanceServer::OnReopen onReopen, InstanceServer::Limits limits = {});
    // Looks at once whether the socket is still there, and makes it again when it is not (a later
    // start found it missing).
    void checkSocket();
    // Stops answering and removes the socket.
    void stopListening() { server_.reset(); }
    const InstanceServer* server() const { return server_.get(); }

private:
    QString path_;
    bool primary_ = false;
    Running running_;
    std::string problem_;
    bool left_ = false;
    std::unique_ptr<InstanceServer> server_;
};

} // namespace ovrik::qt
