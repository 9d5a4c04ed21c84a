#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik::sim {

// An in-memory file tree for tests: files, folders and symbolic links with owner permission
// bits, failures injected per operation (a full disk, an I/O error), and folder listeners for
// the simulated directory watcher. Entries have an identity of their own, so a folder that is
// moved keeps its listeners and one created again at the same path does not inherit them.
// Errors carry errno codes, as the real file system's do.
class SimFileSystem : public platform::FileSystem {
public:
    struct Node;
    using NodePtr = std::shared_ptr<Node>;
    enum class Operation { read, writeAtomically, write, createDirectories, remove, copyFile, moveAside };

    explicit SimFileSystem(std::string home = "/home/user");
    ~SimFileSystem() override;

    std::string homeDirectory() const override { return home_; }
    bool exists(const std::string& path) const override;
    bool isDirectory(const std::string& path) const override;
    std::optional<std::string> read(const std::string& path,
                                    platform::IoError* error = nullptr) const override;
    std::optional<std::uint64_t> fileSize(const std::string& path,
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

    // ---- scripting the situation ----
    void setHomeDirectory(std::string home) { home_ = std::move(home); }
    bool symlink(const std::string& target, const std::string& linkPath, platform::IoError* error = nullptr);
    // Moves an entry (a folder with its contents), replacing a file or an empty folder at `to`.
    bool rename(const std::string& from, const std::string& to, platform::IoError* error = nullptr);
    // Owner bits only: 0400 lets a file be read and a folder be listed or watched; 0200 lets a
    // file be written and a folder gain or lose entries. Seen by the listeners of the folder
    // that holds the entry, and of the entry itself when it is a folder.
    bool setPermissions(const std::string& path, unsigned mode);
    // A file held open, as by a program that writes in place: what it writes reaches the file
    // whatever name it has by then, or none.
    class OpenFile {
    public:
        void truncate();
        void append(std::string_view data);

    private:
        friend class SimFileSystem;
        OpenFile(SimFileSystem& files, NodePtr node) : files_(files), node_(std::move(node)) {}
        void changed();
        SimFileSystem& files_;
        NodePtr node_;
    };
    // The file at `path` (links followed), opened for writing; null when there is none.
    std::unique_ptr<OpenFile> open(const std::string& path);
    std::optional<unsigned> permissions(const std::string& path) const; // of the entry a link leads to
    bool isSymlink(const std::string& path) const;
    // Names in a folder, sorted; empty when there is no folder.
    std::vector<std::string> list(const std::string& directory) const;
    // The next `times` calls of `op` fail with `code` (e.g. ENOSPC); negative: until cleared.
    void injectFailure(Operation op, int code, int times = 1);
    void clearFailure(Operation op);
    // Every read and change made through the interface, in order ("read /home/user/x").
    const std::vector<std::string>& journal() const { return journal_; }
    void clearJournal() { journal_.clear(); }

    // ---- for the simulated watcher ----
    // `listener` runs synchronously after each change of the entries of the folder at
    // `directory` (links followed), and once more when that folder itself is removed or moved.
    // Nullopt (with `error`) when there is no readable folder there.
    std::optional<uint64_t> addFolderListener(const std::string& directory, std::function<void()> listener,
                                              platform::IoError* error = nullptr);
    void removeFolderListener(uint64_t token);
    // The identity of the folder at `directory` (links followed), which a folder keeps when it
    // moves and one made again at the same path does not share.
    std::optional<uint64_t> folderId(const std::string& directory) const;

private:
    struct Location;
    // `linkFolders`, when given, collects the folders holding the links met on the way.
    std::optional<Location> resolve(const std::string& path, bool followLast, int* err,
                                    std::vector<std::string>* linkFolders = nullptr) const;
    // The folder that holds `node` now, if any.
    NodePtr holderOf(const NodePtr& node) const;
    bool failInjected(Operation op, platform::IoError* error) const;
    bool replace(const std::string& path, std::string_view data, const ReplaceCheck* check,
                 platform::IoError* error);
    void notify(const Node& folder);
    NodePtr makeNode(int kind, unsigned mode);

    std::string home_;
    NodePtr root_;
    uint64_t nextId_ = 1;
    uint64_t nextToken_ = 1;
    uint64_t tempCounter_ = 0;
    struct Failure {
        int code;
        int times;
    };
    mutable std::map<Operation, Failure> failures_;
    mutable std::vector<std::string> journal_;
    struct Listener {
        uint64_t folderId;
        std::function<void()> callback;
    };
    std::map<uint64_t, Listener> listeners_;
};

} // namespace ovrik::sim
