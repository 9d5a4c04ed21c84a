#pragma once

#include "platform/DirectoryWatcher.h"
#include "platform/Runtime.h"

namespace ovrik::linux_ {

// Watches a folder with inotify: entries created, written, changed in permissions, moved in or
// out and deleted, and the folder itself deleted or moved. A background thread reads the events;
// each one is delivered on the runtime's main queue. The watch follows the folder it was opened
// on, not its path; folderLeft() compares the two.
// After cancel() returns (or the watch is destroyed) no callback runs.
class InotifyDirectoryWatcher : public platform::DirectoryWatcher {
public:
    explicit InotifyDirectoryWatcher(platform::Runtime& runtime) : runtime_(runtime) {}

    std::unique_ptr<platform::DirectoryWatch> watch(const std::string& directory,
                                                    std::function<void()> onEvent) override;

private:
    platform::Runtime& runtime_;
};

} // namespace ovrik::linux_
