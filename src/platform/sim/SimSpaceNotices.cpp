/*
 * Registers a space-change handler with the shared desktop under its mutex and returns the
 * handler's shared pointer as the token.
 */
#include "platform/sim/SimSpaceNotices.h"

namespace ovrik::sim {

std::shared_ptr<void> SimSpaceNotices::observeSpaceChanges(std::function<void()> handler) {
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    std::lock_guard lock(desktop_->mutex_);
    desktop_->spaceHandlers_.push_back(shared);
    return shared;
}

} // namespace ovrik::sim
