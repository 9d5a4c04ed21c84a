#pragma once

#include "platform/OwnWindows.h"
#include "platform/x11/X11Connection.h"

#include <memory>

namespace ovrik::x11 {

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
