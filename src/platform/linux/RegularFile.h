#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <optional>
#include <string>

namespace ovrik::linux_ {

// The whole of the regular file at `path` (links followed), if it holds at most `limit` bytes.
// The one way the program reads a file that another file or another program named (an icon, a
// desktop entry, the configuration, an import): such a path may lead to a pipe whose open waits
// for a writer, a device that never ends, a folder or a file far too large to hold. The open
// does not block, what it opened must be a regular file, and no more than `limit` bytes are
// read, however the file grows meanwhile. A file that cannot be read at once fails: EISDIR for a
// folder, EINVAL for anything else that is not a regular file, EFBIG past the limit, else the
// system's error. Safe from any thread. A path on a mount that does not answer can still hold
// the caller in open(); callers on the main thread read such paths elsewhere.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           platform::IoError* error = nullptr);

} // namespace ovrik::linux_
