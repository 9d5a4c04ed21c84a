#pragma once

#include "platform/LogSink.h"
#include "platform/qt/SingleInstance.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class QSocketNotifier;
struct xcb_connection_t;

namespace ovrik::qt {

// One instance per user and X display, kept by the display itself, whatever folders two starts
// see: the way X managers keep one per screen, by a selection named for the program and the user
// (_OVRIK_INSTANCE_U<uid>, one per display as the program serves a whole display), owned by a
// window of a connection of this process's own for as long as it runs. The X server lets it go
// when the process ends, however it ends. The window carries what a later start needs to reach
// the instance: its process, host and socket (_NET_WM_PID, WM_CLIENT_MACHINE and
// _OVRIK_INSTANCE_SOCKET); a later start reaches it only through a socket it can trust
// (SingleInstance).
class DisplayClaim {
public:
    using Running = SingleInstance::Running;

    // Connects to the X display `display` names (empty: DISPLAY) for the claim of user `uid`;
    // null, with `problem` set, when it cannot.
    static std::unique_ptr<DisplayClaim> connect(const std::string& display, uid_t uid, std::string& problem);
    ~DisplayClaim();
    DisplayClaim(const DisplayClaim&) = delete;
    DisplayClaim& operator=(const DisplayClaim&) = delete;

    static std::string selectionName(uid_t uid);

    enum class Outcome {
        taken,  // this start holds the claim, until the object goes
        held,   // another window holds it: holder() says what it tells of its instance
        failed, // the display did not answer: problem() says how
    };
    // Takes the claim when no one holds it, atomically (the server grabbed for the look and the
    // take, so that of two starts however close together exactly one takes it). `self` is what
    // this start's window tells later starts. With `replaceHolder`, a claim still held by the
    // window the last take() found is taken from it: for a holder that is no instance of the
    // user's own, which must not keep the program from starting.
    Outcome take(const Running& self, bool replaceHolder = false);
    const Running& holder() const { return holder_; }
    const std::string& problem() const { return problem_; }
    // For a start that did not take the claim: whether the window the last take() found holds it
    // still. True when the display cannot say.
    bool holderStillHolds();
    // For a start that did not take the claim: asks the holder to look at once whether its socket
    // is still there (a property changed on its window).
    void knock();

    // For the holder: answers other clients' requests for the selection (refused: it holds no
    // data), and says in the log when another client takes the claim away or the display goes.
    // `onKnock` runs on the main thread when a later start knocks. Needs the application object;
    // stopWatching() before it goes.
    void watch(std::shared_ptr<platform::LogSink> log, std::string displayText,
               std::function<void()> onKnock);
    void stopWatching();

private:
    DisplayClaim(xcb_connection_t* connection, uint32_t window, uid_t uid);
    bool serverTime(uint32_t& time);
    Running readRecord(uint32_t window);
    void handleEvents();
    void log(platform::LogLevel level, const std::string& message);

    xcb_connection_t* connection_;
    uint32_t window_;
    uid_t uid_;
    uint32_t selection_ = 0;
    uint32_t pidAtom_ = 0;
    uint32_t socketAtom_ = 0;
    uint32_t knockAtom_ = 0;
    uint32_t holderWindow_ = 0;
    Running holder_;
    std::string problem_;

    std::unique_ptr<QSocketNotifier> notifier_;
    std::shared_ptr<platform::LogSink> log_;
    std::string displayText_;
    std::function<void()> onKnock_;
    bool lostSaid_ = false;
    bool goneSaid_ = false;
};

} // namespace ovrik::qt
