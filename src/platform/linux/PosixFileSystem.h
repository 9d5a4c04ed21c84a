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
    bool writeAtomicallyChecked(const std::string& path, std::string_view data, const ReplaceCheck& check,
                                platform::IoError* error = nullptr) override;
    bool write(const std::string& path, std::string_view data, platform::IoError* error = nullptr) override;
    bool copyFile(const std::string& from, const std::string& to,
                  platform::IoError* error = nullptr) override;
    std::vector<std::string> leftoverTemporaries(const std::string& path) const override;
    bool moveAside(const std::string& from, const std::string& to,
                   platform::IoError* error = nullptr) override;
    bool createDirectories(const std::string& path, platform::IoError* error = nullptr) override;
    bool remove(const std::string& path, platform::IoError* error = nullptr) override;
    std::optional<std::string> linkTarget(const std::string& path) const override;
    std::vector<std::string> linkFolders(const std::string& path) const override;

protected:
    // Between writing and syncing the new file and putting it in place: a point for tests to
    // change the file about to be replaced, as another program may at that moment.
    virtual void aboutToReplace(const std::string& temporary, const std::string& target) {
        (void)temporary;
        (void)target;
    }
    // Swaps the two names in one step; 0 or the errno (EINVAL where the file system cannot).
    virtual int exchange(const std::string& from, const std::string& to);

private:
    bool replace(const std::string& path, std::string_view data, const ReplaceCheck* check,
                 platform::IoError* error);
};

} // namespace ovrik::linux_
