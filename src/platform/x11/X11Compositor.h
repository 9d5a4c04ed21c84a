#pragma once

#include "platform/Compositor.h"
#include "platform/x11/X11Connection.h"

#include <memory>

namespace ovrik::x11 {

// On X11 a compositing manager owns the _NET_WM_CM_S<screen> selection of our screen.
class X11Compositor : public platform::Compositor {
public:
    explicit X11Compositor(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

    bool running() override;

private:
    std::shared_ptr<X11Connection> connection_;
};

} // namespace ovrik::x11
