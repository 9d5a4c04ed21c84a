#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>

namespace ovrik::qt {

// What keeps the entry `st` describes (from lstat or fstat for a name others could have planted,
// stat otherwise) from being a folder of this user's that no one else can enter; nothing when it
// is one.
std::optional<std::string> unsafeFolder(const struct stat& st);

// Makes `path` a folder of this user's closed to others, or finds it one: made with mode 0700
// whatever the umask, and never through a link. A folder of the user's own closed to others that
// the user cannot use (mode 0000, say) is given its owner's rights back; anything else at the name
// is left as it is. Nothing when the folder can be used; otherwise why not.
std::optional<std::string> makePrivateFolder(const std::string& path);

} // namespace ovrik::qt
