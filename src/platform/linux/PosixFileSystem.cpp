#include "platform/linux/PosixFileSystem.h"
#include "platform/linux/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ovrik::linux_ {

namespace {

constexpr int kMaxLinkHops = 40;

bool fail(platform::IoError* error, int code) {
    if (error)
        *error = {code, std::strerror(code)};
    return false;
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Follows a chain of symbolic links at the last component, so that replacing the file replaces
// what the link points to and the link itself stays. The result may not exist yet.
bool finalTarget(const std::string& path, std::string& out, platform::IoError* error) {
    out = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(out.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return true;
            return fail(error, errno);
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        std::vector<char> buffer(std::max<size_t>(static_cast<size_t>(st.st_size), 4096) + 1);
        ssize_t n = ::readlink(out.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return fail(error, errno);
        if (static_cast<size_t>(n) == buffer.size())
            return fail(error, ENAMETOOLONG);
        std::string target(buffer.data(), static_cast<size_t>(n));
        out = (!target.empty() && target.front() == '/') ? target : folderOf(out) + "/" + target;
    }
    return fail(error, ELOOP);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string temporaryPrefix(const std::string& target) {
    auto slash = target.rfind('/');
    return "." + target.substr(slash + 1) + ".tmp-";
}

// A name no one else is using in this folder at this moment.
std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned long long> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    auto slash = target.rfind('/');
    return target.substr(0, slash + 1) + temporaryPrefix(target) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(stamp % 1000000);
}

bool processIsGone(const std::string& pidText) {
    if (pidText.empty() || pidText.size() > 9 || pidText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const pid_t pid = static_cast<pid_t>(std::stol(pidText));
    if (pid <= 0 || pid == ::getpid())
        return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A writer killed between creating its temporary file and renaming it leaves the file behind.
// The first write of a file in this process removes those left by writers that are gone: only
// ours, only regular files, only under the name this program gives them.
void removeOrphanedTemporaries(const std::string& target) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(target).second)
            return;
    }
    const std::string folder = folderOf(target);
    const std::string prefix = temporaryPrefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        const std::string rest = name.substr(prefix.size());
        if (!processIsGone(rest.substr(0, rest.find('-'))))
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

} // namespace

std::string PosixFileSystem::homeDirectory() const {
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        struct passwd pw {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = found->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

bool PosixFileSystem::exists(const std::string& path) const {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool PosixFileSystem::isDirectory(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> PosixFileSystem::read(const std::string& path, platform::IoError* error) const {
    return readAtMost(path, std::string().max_size(), error);
}

std::optional<std::string> PosixFileSystem::readAtMost(const std::string& path, std::size_t limit,
                                                       platform::IoError* error) const {
    return readRegularFile(path, limit, error);
}

std::optional<std::uint64_t> PosixFileSystem::fileSize(const std::string& path,
                                                       platform::IoError* error) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return fail(error, errno), std::nullopt;
    if (!S_ISREG(st.st_mode))
        return fail(error, S_ISDIR(st.st_mode) ? EISDIR : EINVAL), std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool PosixFileSystem::copyFile(const std::string& from, const std::string& to, platform::IoError* error) {
    // Non-blocking so that a pipe at `from` cannot hang the copy; regular files ignore the flag.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return fail(error, errno);
    struct stat st {};
    int code = ::fstat(in, &st) != 0  ? errno
               : S_ISDIR(st.st_mode)  ? EISDIR
               : !S_ISREG(st.st_mode) ? EINVAL
                                      : 0;
    if (code != 0) {
        ::close(in);
        return fail(error, code);
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0666);
    if (out < 0) {
        code = errno;
        ::close(in);
        return fail(error, code);
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out, std::string_view(buffer, static_cast<size_t>(n))))) {
            code = errno;
            break;
        }
        if (n == 0) {
            if (::fsync(out) != 0)
                code = errno;
            break;
        }
    }
    ::close(in);
    // The creation mask may have narrowed the mode; the copy keeps the original's.
    if (code == 0 && ::fchmod(out, st.st_mode & 07777) != 0)
        code = errno;
    if (::close(out) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        ::unlink(to.c_str());
        return fail(error, code);
    }
    return true;
}

bool PosixFileSystem::writeAtomically(const std::string& path, std::string_view data,
                                      platform::IoError* error) {
    return replace(path, data, nullptr, error);
}

bool PosixFileSystem::writeAtomicallyChecked(const std::string& path, std::string_view data,
                                             const ReplaceCheck& check, platform::IoError* error) {
    return replace(path, data, &check, error);
}

int PosixFileSystem::exchange(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

bool PosixFileSystem::replace(const std::string& path, std::string_view data, const ReplaceCheck* check,
                              platform::IoError* error) {
    std::string target;
    if (!finalTarget(path, target, error))
        return false;

    struct stat existing {};
    bool hasExisting = ::stat(target.c_str(), &existing) == 0;
    if (hasExisting && S_ISDIR(existing.st_mode))
        return fail(error, EISDIR);
    // A file the user made read-only is theirs to keep as it is: renaming over it would succeed
    // in a writable folder, and quietly undo their choice.
    if (hasExisting && ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        if (error)
            *error = {EACCES,
                      target == path ? "the file is read-only" : "the file " + target + " is read-only"};
        return false;
    }
    removeOrphanedTemporaries(target);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = temporaryName(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(error, errno);
    }
    if (fd < 0)
        return fail(error, EEXIST);

    auto abandon = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        return fail(error, code);
    };
    if (hasExisting && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return abandon(errno);
    if (!writeAll(fd, data))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    int closing = ::close(fd);
    fd = -1;
    if (closing != 0)
        return abandon(errno);

    aboutToReplace(temp, target);
    const auto refused = [&] {
        ::unlink(temp.c_str());
        if (error)
            *error = {ECANCELED, "the file in place was not to be replaced"};
        return false;
    };
    bool placed = false;
    bool swapping = check != nullptr;
    // Whatever is in place when the new file goes in is the file the check reads: swapped out
    // in the same step that puts the new one in, nothing written in between is lost unseen. A
    // name nothing holds is taken only while it stays free, or a file made meanwhile would go.
    for (int round = 0; swapping && round < 16; ++round) {
        int code = exchange(temp, target);
        if (code == 0) {
            if ((*check)(temp)) {
                ::unlink(temp.c_str()); // what was replaced, found as expected
                placed = true;
                break;
            }
            code = exchange(temp, target);
            if (code != 0) {
                // Both files are kept: the one that was in place under the temporary name.
                if (error)
                    *error = {code, std::string("the file in place was moved to ") + temp +
                                        " and cannot be put back: " + std::strerror(code)};
                return false;
            }
            return refused();
        }
        if (code == ENOENT) {
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
                placed = true;
                break;
            }
            code = errno;
            if (code == EEXIST)
                continue;
        }
        if (code != EINVAL && code != ENOSYS && code != ENOTSUP)
            return abandon(code);
        // This file system cannot swap: the check reads the file in place right before the rename.
        swapping = false;
        if (!(*check)(target))
            return refused();
    }
    if (!placed && swapping)
        return abandon(EAGAIN); // the name kept changing hands
    if (!placed && ::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(errno);

    // Makes the rename itself durable; some file systems cannot sync a folder, which is harmless.
    int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool PosixFileSystem::write(const std::string& path, std::string_view data, platform::IoError* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(error, errno);
    bool ok = writeAll(fd, data);
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    return ok || fail(error, code);
}

bool PosixFileSystem::createDirectories(const std::string& path, platform::IoError* error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        return fail(error, ec.value());
    if (!isDirectory(path))
        return fail(error, ENOTDIR);
    return true;
}

std::optional<std::string> PosixFileSystem::linkTarget(const std::string& path) const {
    std::string target;
    if (!finalTarget(path, target, nullptr) || target == path)
        return std::nullopt;
    return target;
}

bool PosixFileSystem::remove(const std::string& path, platform::IoError* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return fail(error, errno);
    int rc = S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    return rc == 0 || fail(error, errno);
}

} // namespace ovrik::linux_
