#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ovrik::platform {

// An active watch; destroying or cancelling it stops the deliveries.
class DirectoryWatch {
public:
    virtual ~DirectoryWatch() = default;
    virtual void cancel() = 0;
    // True once the folder watched is no longer what its path leads to (removed, moved away, or a
    // link on the way pointed elsewhere): what is at that path now, if anything, is not watched
    // by this.
    virtual bool folderLeft() const { return false; }
};

// Reports writes, renames, deletions and changes of permissions inside one folder, on the main
// queue, and the removal or move of the folder itself. A watch stays with the folder it was
// opened on: a folder removed and created again, or a link to it pointed elsewhere, is not
// followed (see DirectoryWatch::folderLeft).
class DirectoryWatcher {
public:
    virtual ~DirectoryWatcher() = default;
    // Null when the folder cannot be opened for watching.
    virtual std::unique_ptr<DirectoryWatch> watch(const std::string& directory,
                                                  std::function<void()> onEvent) = 0;
};

} // namespace ovrik::platform
