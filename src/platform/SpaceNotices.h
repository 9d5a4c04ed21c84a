#pragma once

#include <functional>
#include <memory>

namespace ovrik::platform {

// Tells when the desktops change under the program, whoever changed them (the user with the
// window manager's own keys, a pager, the program itself): another desktop is shown on a display,
// or desktops are added or removed. A notice only says "read the desktops again"; it may come
// when nothing visible changed. Main thread.
class SpaceNotices {
public:
    virtual ~SpaceNotices() = default;
    // Calls `handler` on the main queue after each such change from now on, for as long as the
    // returned subscription is kept.
    virtual std::shared_ptr<void> observeSpaceChanges(std::function<void()> handler) = 0;
};

} // namespace ovrik::platform
