#pragma once

#include "core/spaces/SpaceManager.h"
#include "core/support/Signal.h"
#include "platform/Runtime.h"
#include "platform/SpaceNotices.h"

#include <functional>
#include <memory>
#include <vector>

namespace ovrik {

// The desktops the Desktops pane lists, as the window server tells them now. They are read on a
// background queue and each finished read replaces the list on the main queue, even when it is
// empty or unchanged; reads that overlap are not ordered, so the last to finish wins. Every
// desktop change reported by the platform reads them at once and again a little later, when a
// switch in progress has settled. Nothing is kept across panes. Main thread.
class LiveSpaces : public std::enable_shared_from_this<LiveSpaces> {
public:
    using Reader = std::function<std::vector<SpaceManager::SpaceInfo>()>;

    // `reader` runs on a background queue; `notices` may be absent.
    static std::shared_ptr<LiveSpaces> create(platform::Runtime& runtime, Reader reader,
                                              const std::shared_ptr<platform::SpaceNotices>& notices);

    // Starts one read.
    void refresh();
    // The result of the last read to finish, in the reader's order; empty before the first.
    const std::vector<SpaceManager::SpaceInfo>& spaces() const { return spaces_; }
    // After every finished read.
    Signal<> changed;

    static constexpr platform::Duration kSecondLook = std::chrono::milliseconds(700);

private:
    LiveSpaces(platform::Runtime& runtime, Reader reader);

    platform::Runtime& runtime_;
    Reader reader_;
    platform::QueuePtr queue_;
    std::shared_ptr<void> subscription_;
    std::vector<SpaceManager::SpaceInfo> spaces_;
};

} // namespace ovrik
