#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ovrik::platform {

struct IoError {
    int code = 0; // errno-style, 0 when unknown
    std::string message;
};

// Whole-file access. Paths are absolute, UTF-8.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::string homeDirectory() const = 0;
    // True when any entry (file, folder, link, even a dangling one) exists at `path`.
    virtual bool exists(const std::string& path) const = 0;
    virtual bool isDirectory(const std::string& path) const = 0;
    virtual std::optional<std::string> read(const std::string& path, IoError* error = nullptr) const = 0;
    // Size in bytes of the regular file at `path` (links followed), without reading it.
    virtual std::optional<std::uint64_t> fileSize(const std::string& path,
                                                  IoError* error = nullptr) const = 0;
    // As read, but a file of more than `limit` bytes fails with EFBIG; an implementation should
    // find that out without reading it all.
    virtual std::optional<std::string> readAtMost(const std::string& path, std::size_t limit,
                                                  IoError* error = nullptr) const {
        auto data = read(path, error);
        if (data && data->size() > limit) {
            if (error)
                *error = {EFBIG, "larger than " + std::to_string(limit) + " bytes"};
            return std::nullopt;
        }
        return data;
    }
    // Replaces the file in one rename from a temporary file in the same folder, after syncing it,
    // keeping an existing file's permissions; a symbolic link is written through to its target.
    // A file this user cannot write (read-only) is not replaced: EACCES.
    virtual bool writeAtomically(const std::string& path, std::string_view data,
                                 IoError* error = nullptr) = 0;
    // Asked by writeAtomicallyChecked about the file being replaced, at `path`: there its bytes
    // can be read now (nothing may be there). True lets the replacement stand; false undoes it.
    using ReplaceCheck = std::function<bool(const std::string& path)>;
    // As writeAtomically, but `check` is asked about the file it replaces as late as the
    // replacement allows: with the new file written and synced. Where the file system swaps two
    // names in one step, the file is swapped out first and `check` reads what was swapped out, so
    // no change made in between escapes it (a false answer swaps it back); elsewhere `check` reads
    // the file in place right before the rename. A false answer fails with ECANCELED.
    virtual bool writeAtomicallyChecked(const std::string& path, std::string_view data,
                                        const ReplaceCheck& check, IoError* error = nullptr) {
        if (!check(path)) {
            if (error)
                *error = {ECANCELED, "the file in place was not to be replaced"};
            return false;
        }
        return writeAtomically(path, data, error);
    }
    virtual bool write(const std::string& path, std::string_view data, IoError* error = nullptr) = 0;
    // Copies the bytes of the file at `from` (links followed) into a new file at `to`, with the
    // same permissions. Never replaces anything: an entry at `to` fails with EEXIST. A copy cut
    // short by an error is removed.
    virtual bool copyFile(const std::string& from, const std::string& to, IoError* error = nullptr) = 0;
    // Creates the folder and missing parents; an existing folder is not an error.
    virtual bool createDirectories(const std::string& path, IoError* error = nullptr) = 0;
    virtual bool remove(const std::string& path, IoError* error = nullptr) = 0;
    // Where a symbolic link at `path` finally leads (a chain followed; the end may not exist);
    // nothing when `path` is not a link.
    virtual std::optional<std::string> linkTarget(const std::string& path) const {
        (void)path;
        return std::nullopt;
    }
};

} // namespace ovrik::platform
