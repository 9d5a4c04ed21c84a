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
#include <deque>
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

// Which file a name holds, and enough of its state to tell that it was written to.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool sameFile(const FileState& other) const { return device == other.device && inode == other.inode; }
    bool sameState(const FileState& other) const {
        return sameFile(other) && size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileState stateOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::optional<FileState> stateAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return stateOf(st);
}

bool holds(const std::string& path, const FileState& file) {
    auto now = stateAt(path);
    return now && now->sameFile(file);
}

bool processIsGone(const std::string& pidText) {
    if (pidText.empty() || pidText.size() > 9 || pidText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const pid_t pid = static_cast<pid_t>(std::stol(pidText));
    if (pid <= 0 || pid == ::getpid())
        return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Temporary files of replacements of `target` whose writer is gone: only ours, only regular
// files, only under the name this program gives them.
std::vector<std::string> orphanedTemporaries(const std::string& target) {
    std::vector<std::string> out;
    const std::string folder = folderOf(target);
    const std::string prefix = temporaryPrefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return out;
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
            out.push_back(path);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

// A writer killed between creating its temporary file and renaming it leaves the file behind.
// The first plain replacement of a file in this process removes those: there, a temporary file
// only ever holds the new file that did not go in.
void removeOrphanedTemporaries(const std::string& target) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(target).second)
            return;
    }
    for (const auto& path : orphanedTemporaries(target))
        ::unlink(path.c_str());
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

namespace {

// What a check sees of the file swapped out from under the new one: it is read at the temporary
// name and kept by a rename, so a program still writing into it writes into what is kept.
class SwappedOut : public platform::FileSystem::ReplacedFile {
public:
    SwappedOut(PosixFileSystem& files, std::string at) : files_(files), at_(std::move(at)) {}
    const std::string& path() const override { return at_; }
    bool keep(const std::string& keptAs, platform::IoError* error) override {
        kept_ = kept_ || files_.moveAside(at_, keptAs, error);
        return kept_;
    }
    bool kept() const { return kept_; }

private:
    PosixFileSystem& files_;
    std::string at_;
    bool kept_ = false;
};

// What a check sees where the file system cannot swap: the file in place, kept under a second
// name (a hard link), which the rename of the new file over it then leaves as the only one.
class StillInPlace : public platform::FileSystem::ReplacedFile {
public:
    StillInPlace(PosixFileSystem& files, std::string at) : files_(files), at_(std::move(at)) {}
    const std::string& path() const override { return at_; }
    bool keep(const std::string& keptAs, platform::IoError* error) override {
        if (::link(at_.c_str(), keptAs.c_str()) == 0)
            return true;
        const int code = errno;
        // A file system without hard links, or the copy elsewhere: the bytes as they are now.
        if (code == EPERM || code == ENOTSUP || code == EMLINK || code == EXDEV)
            return files_.copyFile(at_, keptAs, error);
        return fail(error, code);
    }

private:
    PosixFileSystem& files_;
    std::string at_;
};

void syncFolderOf(const std::string& target) {
    // Makes a rename durable; some file systems cannot sync a folder, which is harmless.
    int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

bool PosixFileSystem::moveAside(const std::string& from, const std::string& to, platform::IoError* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        syncFolderOf(to);
        return true;
    }
    int code = errno;
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        // A file system that cannot refuse to replace in a rename: a second name, then the first
        // taken away. A link never replaces anything.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            syncFolderOf(to);
            return true;
        }
        code = errno;
    }
    if (code != EXDEV)
        return fail(error, code);
    if (!copyFile(from, to, error))
        return false;
    if (::unlink(from.c_str()) != 0)
        return fail(error, errno);
    return true;
}

std::vector<std::string> PosixFileSystem::leftoverTemporaries(const std::string& path) const {
    std::string target;
    if (!finalTarget(path, target, nullptr))
        return {};
    return orphanedTemporaries(target);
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
    // A checked replacement's leftovers may hold the file it replaced: its caller looks at them.
    if (!check)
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
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        return abandon(errno);
    // The one file this replacement may ever remove.
    const FileState ours = stateOf(written);
    int closing = ::close(fd);
    fd = -1;
    if (closing != 0)
        return abandon(errno);

    aboutToReplace(temp, target);
    if (!check) {
        if (::rename(temp.c_str(), target.c_str()) != 0)
            return abandon(errno);
        syncFolderOf(target);
        return true;
    }
    const auto refused = [&] {
        if (error)
            *error = {ECANCELED, "the file in place was not to be replaced"};
        return false;
    };
    // A program may still be writing into the file swapped out (an editor that saves in place):
    // it is removed only as the check last read it, and asked about again while it changes.
    const auto askAbout = [&](SwappedOut& replaced) {
        constexpr int kMostLooks = 8;
        std::optional<FileState> before = stateAt(temp);
        for (int look = 0; look < kMostLooks; ++look) {
            const bool allowed = (*check)(replaced);
            if (replaced.kept())
                return true;
            if (!allowed)
                return false;
            const std::optional<FileState> after = stateAt(temp);
            if (!before || !after || !after->sameFile(*before))
                return true; // nothing there, or not the file swapped out: not ours to remove
            if (after->sameState(*before)) {
                ::unlink(temp.c_str()); // what was replaced, found as expected
                return true;
            }
            before = after;
        }
        return true; // still being written: left where it is rather than lost
    };
    // The check said no: what was in place goes back, and the new file is removed. A program that
    // put its own file in place since the swap has the newer one: it stays, and the file the
    // check refused stays under the temporary name, which the error gives.
    const auto putBack = [&] {
        const auto leftAt = [&](const std::string& what) {
            if (error)
                *error = {EBUSY, what + " " + temp};
            return false;
        };
        const std::optional<FileState> inPlace = stateAt(target);
        if (!inPlace) {
            // Removed meanwhile: the name is free for what was there.
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
                return refused();
            return leftAt("another program put a file in place meanwhile; the one that was there is at");
        }
        if (!inPlace->sameFile(ours))
            return leftAt(
                "another program put its own file in place meanwhile; the one that was there is at");
        const int code = exchange(temp, target);
        if (code != 0) {
            // Both files are kept: the one that was in place under the temporary name.
            if (error)
                *error = {code, std::string("the file in place was moved to ") + temp +
                                    " and cannot be put back: " + std::strerror(code)};
            return false;
        }
        if (holds(temp, ours)) {
            ::unlink(temp.c_str());
            return refused();
        }
        // Another program's file went in between that look and the swap back: it is kept too.
        return leftAt(
            "the file in place was put back; another program's file, put in place meanwhile, is at");
    };
    // Whatever is in place when the new file goes in is the file the check reads: swapped out
    // in the same step that puts the new one in, nothing written in between is lost unseen. A
    // name nothing holds is taken only while it stays free, or a file made meanwhile would go.
    for (int round = 0; round < 16; ++round) {
        int code = exchange(temp, target);
        if (code == 0) {
            SwappedOut replaced(*this, temp);
            if (!askAbout(replaced))
                return putBack();
            syncFolderOf(target);
            return true;
        }
        if (code == ENOENT) {
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
                syncFolderOf(target);
                return true;
            }
            code = errno;
            if (code == EEXIST)
                continue;
        }
        if (code != EINVAL && code != ENOSYS && code != ENOTSUP)
            return abandon(code);
        // This file system cannot swap: the check reads the file in place right before the rename.
        StillInPlace inPlace(*this, target);
        if (!(*check)(inPlace)) {
            ::unlink(temp.c_str());
            return refused();
        }
        if (::rename(temp.c_str(), target.c_str()) != 0)
            return abandon(errno);
        syncFolderOf(target);
        return true;
    }
    return abandon(EAGAIN); // the name kept changing hands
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

std::vector<std::string> PosixFileSystem::linkFolders(const std::string& path) const {
    std::vector<std::string> folders;
    std::deque<std::string> rest;
    const auto prepend = [&](const std::string& text) {
        std::deque<std::string> names;
        for (size_t i = 0; i <= text.size();) {
            size_t j = std::min(text.find('/', i), text.size());
            if (j > i)
                names.push_back(text.substr(i, j - i));
            i = j + 1;
        }
        rest.insert(rest.begin(), names.begin(), names.end());
    };
    prepend(path);
    std::string at; // resolved so far, through no link; empty for the root
    int hops = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            at = at.substr(0, std::min(at.rfind('/'), at.size()));
            continue;
        }
        const std::string next = at + "/" + name;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0)
            break;
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        if (++hops > kMaxLinkHops)
            break;
        const std::string holder = at.empty() ? "/" : at;
        if (std::find(folders.begin(), folders.end(), holder) == folders.end())
            folders.push_back(holder);
        std::vector<char> buffer(std::max<size_t>(static_cast<size_t>(st.st_size), 4096) + 1);
        const ssize_t n = ::readlink(next.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<size_t>(n) == buffer.size())
            break;
        const std::string target(buffer.data(), static_cast<size_t>(n));
        if (!target.empty() && target.front() == '/')
            at.clear();
        prepend(target);
    }
    return folders;
}

bool PosixFileSystem::remove(const std::string& path, platform::IoError* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return fail(error, errno);
    int rc = S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    return rc == 0 || fail(error, errno);
}

} // namespace ovrik::linux_
