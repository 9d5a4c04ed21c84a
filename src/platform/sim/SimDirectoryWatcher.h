#pragma once

#include "platform/DirectoryWatcher.h"
#include "platform/Runtime.h"
#include "platform/sim/SimFileSystem.h"

#include <memory>
#include <vector>

namespace ovrik::sim {

// Watches folders of a SimFileSystem: every change inside a watched folder (and the removal or
// move of the folder itself) becomes one call of the watch's callback, delivered as a task on
// the runtime's main queue. Nothing is delivered once the watch is cancelled or destroyed.
class SimDirectoryWatcher : public platform::DirectoryWatcher {
public:
    SimDirectoryWatcher(platform::Runtime& runtime, std::shared_ptr<SimFileSystem> fileSystem);

    std::unique_ptr<platform::DirectoryWatch> watch(const std::string& directory,
                                                    std::function<void()> onEvent) override;

    // Watches neither cancelled nor destroyed.
    size_t activeWatches() const;

    struct State;

private:
    platform::Runtime& runtime_;
    std::shared_ptr<SimFileSystem> fileSystem_;
    std::vector<std::weak_ptr<State>> states_;
};

} // namespace ovrik::sim
