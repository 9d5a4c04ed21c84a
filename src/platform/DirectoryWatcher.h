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
};

// Reports writes, renames and deletions inside one folder, on the main queue. A watch stays
// with the folder it was opened on: a folder removed and created again is not followed.
class DirectoryWatcher {
public:
    virtual ~DirectoryWatcher() = default;
    // Null when the folder cannot be opened for watching.
    virtual std::unique_ptr<DirectoryWatch> watch(const std::string& directory,
                                                  std::function<void()> onEvent) = 0;
};

} // namespace ovrik::platform
