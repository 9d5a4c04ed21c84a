#pragma once

#include "platform/SpaceNotices.h"
#include "platform/x11/X11Connection.h"

#include <memory>
#include <vector>

namespace ovrik::x11 {

// Desktop changes as the window manager publishes them on the root window: the shown desktop
// (_NET_CURRENT_DESKTOP) and the number of desktops (_NET_NUMBER_OF_DESKTOPS). Every rewrite of
// either property is a notice, also one that leaves its value as it was. Made and used on the
// main thread, where the connection hands out its events.
class X11SpaceNotices : public platform::SpaceNotices {
public:
    explicit X11SpaceNotices(std::shared_ptr<X11Connection> connection);
    ~X11SpaceNotices() override;
    X11SpaceNotices(const X11SpaceNotices&) = delete;
    X11SpaceNotices& operator=(const X11SpaceNotices&) = delete;

    std::shared_ptr<void> observeSpaceChanges(std::function<void()> handler) override;

private:
    void propertyChanged(const xcb_property_notify_event_t& event);

    std::shared_ptr<X11Connection> connection_;
    int handlerId_ = 0;
    std::vector<std::weak_ptr<std::function<void()>>> handlers_;
};

} // namespace ovrik::x11
