#pragma once

#include "platform/KeyEventSource.h"
#include "platform/LogSink.h"
#include "platform/x11/X11Connection.h"

#include <memory>

namespace ovrik::x11 {

// The session-wide keyboard tap on X11. Chords are passive key grabs in synchronous mode, each
// press answered on the connection's event reader thread as it is read, with a replay (pass) or an
// asynchronous thaw (swallow) from the handler's answer ahead, so the keyboard is never left frozen
// while the main thread is busy; keyDown follows on the main thread. While every key-down is wanted
// (a live switch session) the keyboard is grabbed actively. Modifier changes come from XKB state
// notifications, which need no grab.
class X11KeyEventSource : public platform::KeyEventSource {
public:
    // Null when the server lacks the XKB extension.
    static std::shared_ptr<X11KeyEventSource> create(std::shared_ptr<X11Connection> conn,
                                                     std::shared_ptr<platform::LogSink> log);
    ~X11KeyEventSource() override;

    std::unique_ptr<platform::KeyEventTap> createTap(platform::KeyEventHandler& handler) override;
    uint64_t currentModifierFlags() const override;

    struct Impl;

private:
    explicit X11KeyEventSource(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;
};

} // namespace ovrik::x11
