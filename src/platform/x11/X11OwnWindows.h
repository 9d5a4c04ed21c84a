#pragma once

#include "platform/OwnWindows.h"
#include "platform/x11/X11Connection.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace ovrik::x11 {

// The window ids of the program's own X connections. The server gives each client a range of ids
// (a base under a mask) and every window a client creates has an id in its range, so no other
// client can make a window that passes for ours, as it can by writing our process id into
// _NET_WM_PID. Fixed once made; any thread.
class OwnWindowIds {
public:
    struct Range {
        uint32_t base = 0;
        uint32_t mask = 0;
    };
    OwnWindowIds() = default;
    explicit OwnWindowIds(std::vector<Range> ranges) : ranges_(std::move(ranges)) {}
    // The ranges of these connections (ours and the toolkit's); null ones are left out.
    static OwnWindowIds of(std::initializer_list<xcb_connection_t*> connections);
    bool contains(xcb_window_t window) const;

private:
    std::vector<Range> ranges_;
};

// Our own windows over EWMH. A window that was just mapped is not managed yet, and the window
// manager ignores requests about it, so the requests wait (briefly) until it appears in the
// client list.
class X11OwnWindows : public platform::OwnWindows, public std::enable_shared_from_this<X11OwnWindows> {
public:
    static std::shared_ptr<X11OwnWindows> create(std::shared_ptr<X11Connection> connection);
    void bringForward(uint64_t nativeWindow) override;

    static constexpr int kManageAttempts = 40;
    static constexpr auto kManagePoll = std::chrono::milliseconds(25);

private:
    explicit X11OwnWindows(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {}
    void attempt(xcb_window_t window, int left);

    std::shared_ptr<X11Connection> connection_;
};

} // namespace ovrik::x11
