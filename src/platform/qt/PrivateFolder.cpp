#include "platform/qt/PrivateFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ovrik::qt {

std::optional<std::string> unsafeFolder(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return std::string("it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return std::string("it is not a folder");
    if (st.st_uid != ::getuid())
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("it is open to other users (mode ") + mode + ")";
    }
    return std::nullopt;
}

std::optional<std::string> makePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string(std::strerror(errno));
    // What is checked and set is what is at the name now, never what a link there leads to.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        const int error = errno;
        // A link, or no folder: named as such.
        if (::lstat(path.c_str(), &st) == 0)
            if (auto problem = unsafeFolder(st); problem && (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)))
                return problem;
        return std::string(std::strerror(error));
    }
    std::optional<std::string> problem;
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!(problem = unsafeFolder(st)) && (st.st_mode & 0700) != 0700) {
        // The umask cuts the mode mkdir is given: the owner's rights are set whole.
        if (::fchmod(fd, 0700) != 0)
            problem = std::string("cannot make it usable: ") + std::strerror(errno);
    }
    ::close(fd);
    return problem;
}

} // namespace ovrik::qt
