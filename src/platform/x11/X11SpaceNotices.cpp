#include "platform/x11/X11SpaceNotices.h"

namespace ovrik::x11 {

X11SpaceNotices::X11SpaceNotices(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    // The connection's handlers run on the main queue and are removed here before this goes.
    handlerId_ = connection_->addEventHandler([this](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            propertyChanged(reinterpret_cast<const xcb_property_notify_event_t&>(event));
    });
    connection_->selectInput(connection_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    connection_->flush();
}

X11SpaceNotices::~X11SpaceNotices() {
    connection_->removeEventHandler(handlerId_);
}

std::shared_ptr<void> X11SpaceNotices::observeSpaceChanges(std::function<void()> handler) {
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    handlers_.push_back(shared);
    return shared;
}

void X11SpaceNotices::propertyChanged(const xcb_property_notify_event_t& event) {
    auto* ewmh = connection_->ewmh();
    if (event.window != connection_->root() ||
        (event.atom != ewmh->_NET_CURRENT_DESKTOP && event.atom != ewmh->_NET_NUMBER_OF_DESKTOPS))
        return;
    std::erase_if(handlers_, [](const auto& weak) { return weak.expired(); });
    // A handler may subscribe or let go of its subscription while it runs.
    auto handlers = handlers_;
    for (const auto& weak : handlers)
        if (auto handler = weak.lock())
            (*handler)();
}

} // namespace ovrik::x11
