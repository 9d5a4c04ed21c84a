#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // The file a guarded replacement is about to replace, as its check sees it.
    class ReplacedFile {
    public:
        virtual ~ReplacedFile() = default;
        // Where its bytes can be read now (nothing may be there).
        virtual const std::string& path() const = 0;
        // Keeps it as `keptAs` (a new name, never one that is taken: EEXIST): the file itself
        // wherever the file system allows, not a copy, so what a program still writing into it
        // writes lands in what is kept. Once it is kept the replacement goes ahead.
        virtual bool keep(const std::string& keptAs, IoError* error = nullptr) = 0;
    };
    // Asked by writeAtomicallyChecked about the file being replaced. True lets the replacement
    // stand; false undoes it. It may be asked again when the file changes while it looks.
    using ReplaceCheck = std::function<bool(ReplacedFile& replaced)>;
    // As writeAtomically, but `check` is asked about the file it replaces as late as the
    // replacement allows: with the new file written and synced. Where the file system swaps two
    // names in one step, the file is swapped out first and `check` reads what was swapped out, so
    // no change made in between escapes it (a false answer swaps it back); elsewhere `check` reads
    // the file in place right before the rename. A false answer fails with ECANCELED. Nothing but
    // the new file written here is ever removed: a file another program puts in place meanwhile
    // stays (or, when it cannot be put back, is named in the error).
    virtual bool writeAtomicallyChecked(const std::string& path, std::string_view data,
                                        const ReplaceCheck& check, IoError* error = nullptr) {
        // The plain form: the file in place is asked about and kept as a copy.
        struct InPlace : ReplacedFile {
            FileSystem& files;
            std::string at;
            InPlace(FileSystem& f, std::string p) : files(f), at(std::move(p)) {}
            const std::string& path() const override { return at; }
            bool keep(const std::string& keptAs, IoError* e) override {
                return files.copyFile(at, keptAs, e);
            }
        } inPlace(*this, path);
        if (!check(inPlace)) {
            if (error)
                *error = {ECANCELED, "the file in place was not to be replaced"};
            return false;
        }
        return writeAtomically(path, data, error);
    }
    // Files that replacements of `path` (through writeAtomicallyChecked) left behind under their
    // temporary names when their writer stopped before cleaning up, a crash say: the new file
    // that never went in, or the one it replaced, swapped out. Only regular files of this user,
    // of writers that are gone. writeAtomically removes its own leftovers; these it leaves, as
    // they may hold the user's file.
    virtual std::vector<std::string> leftoverTemporaries(const std::string& path) const {
        (void)path;
        return {};
    }
    // Gives the file at `from` the name `to`, never replacing anything there (EEXIST): the same
    // file, or where the two are on different file systems, a copy, the original then removed.
    virtual bool moveAside(const std::string& from, const std::string& to, IoError* error = nullptr) = 0;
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
    // The folders holding the symbolic links met on the way to `path`, the last component's
    // included, each as a path through no link: pointing one of those links elsewhere changes
    // what `path` leads to, and shows only as a change in the folder that holds it. Empty when
    // the way has no link; the way is followed as far as it exists.
    virtual std::vector<std::string> linkFolders(const std::string& path) const {
        (void)path;
        return {};
    }
};

} // namespace ovrik::platform
