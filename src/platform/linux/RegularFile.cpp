#include "platform/linux/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovrik::linux_ {

namespace {

std::optional<std::string> failed(platform::IoError* error, int code) {
    if (error)
        *error = {code, std::strerror(code)};
    return std::nullopt;
}

// Closes the descriptor whichever way the read ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           platform::IoError* error) {
    // O_NONBLOCK: opening a pipe returns at once instead of waiting for a writer; regular files
    // ignore the flag. What was opened is checked, not what the path named a moment before.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0)
        return failed(error, errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return failed(error, errno);
    if (S_ISDIR(st.st_mode))
        return failed(error, EISDIR);
    if (!S_ISREG(st.st_mode))
        return failed(error, EINVAL);
    if (static_cast<std::uint64_t>(st.st_size) > std::uint64_t(limit))
        return failed(error, EFBIG);
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(error, errno);
        if (n == 0)
            return out;
        // The file may grow while it is read.
        if (static_cast<std::size_t>(n) > limit - out.size())
            return failed(error, EFBIG);
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace ovrik::linux_
