#pragma once

#include "platform/FileSystem.h"

namespace ovrik::linux_ {

// The real file system through POSIX calls. Reads take regular files only, so a folder, a
// device or a pipe at the path is an error rather than a read that never ends.
class PosixFileSystem : public platform::FileSystem {
public:
    // $HOME when set, else the password database's entry for the current user.
    std::string homeDirectory() const override;
    bool exists(const std::string& path) const override;
    bool isDirectory(const std::string& path) const override;
    std::optional<std::string> read(const std::string& path,
                                    platform::IoError* error = nullptr) const override;
    std::optional<std::uint64_t> fileSize(const std::string& path,
                                          platform::IoError* error = nullptr) const override;
    std::optional<std::string> readAtMost(const std::string& path, std::size_t limit,
                                          platform::IoError* error = nullptr) const override;
    bool writeAtomically(const std::string& path, std::string_view data,
                         platform::IoError* error = nullptr) override;
    bool write(const std::string& path, std::string_view data, platform::IoError* error = nullptr) override;
    bool copyFile(const std::string& from, const std::string& to,
                  platform::IoError* error = nullptr) override;
    bool createDirectories(const std::string& path, platform::IoError* error = nullptr) override;
    bool remove(const std::string& path, platform::IoError* error = nullptr) override;
    std::optional<std::string> linkTarget(const std::string& path) const override;
};

} // namespace ovrik::linux_
