#pragma once

#include "platform/DirectoryWatcher.h"
#include "platform/Runtime.h"
#include "platform/sim/SimFileSystem.h"

#include <functional>
#include <memory>
#include <string>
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
    // The next `times` watches fail to open (negative: until cleared), as they do when the
    // system's inotify limits are reached.
    void injectFailures(int times) { failures_ = times; }
    // Runs as each watch is about to be opened on `directory`: the moment another program may
    // remove or change the folder, between a look at it and the watch.
    void setBeforeWatch(std::function<void(const std::string& directory)> hook) {
        beforeWatch_ = std::move(hook);
    }
    // The folders of the watches neither cancelled nor destroyed, as they were asked for.
    std::vector<std::string> watchedFolders() const;

    struct State;

private:
    platform::Runtime& runtime_;
    std::shared_ptr<SimFileSystem> fileSystem_;
    std::vector<std::weak_ptr<State>> states_;
    int failures_ = 0;
    std::function<void(const std::string&)> beforeWatch_;
};

} // namespace ovrik::sim
