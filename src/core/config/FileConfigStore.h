#pragma once

#include "core/config/ConfigStore.h"
#include "platform/DirectoryWatcher.h"
#include "platform/FileSystem.h"
#include "platform/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ovrik {

// The configuration file, $XDG_CONFIG_HOME/ovrik/config.json by default: written atomically, read
// leniently, its folder watched so that hand edits take effect without a restart. A folder
// removed or not yet made is waited for (the nearest folder above it is watched meanwhile), a
// folder that cannot be watched is tried again whenever something changes above it and every
// watchRetryInterval, and a link on the way to the folder is followed again when it is pointed
// elsewhere. When config.json is a symbolic link, the folder of the file it leads to is watched
// too, and saves go through the link. Edits are read and decoded on a queue of their own and
// adopted on the main queue. A file larger than kMaxFileBytes is refused unread, like one that
// does not decode.
//
// What the user wrote is never lost to a save: as the file is replaced (the new one written and
// synced), the store compares the file it replaces with what it last read whole or wrote itself,
// and when they differ (edited since, even while the save ran; not JSON, over the limit, or
// holding parts that reading left out) it keeps that file beside it as config.json.<UTC
// time>.bak (then -2, -3, … within one second), which is logged and reported in fileStatus().
// The file itself is kept, not a copy, so an editor still writing into it writes into the .bak.
// A file it cannot keep is not replaced. A file a save left aside when the program stopped
// before cleaning up is kept the same way at the next start, unless config.json holds the same.
//
// Create it with std::make_shared: the watch and the debounced reload hold it weakly.
class FileConfigStore : public ConfigStore, public std::enable_shared_from_this<FileConfigStore> {
public:
    // Bursts of folder events closer together than this produce one reload.
    static constexpr platform::Duration reloadDebounce = platform::millis(150);
    // No hand-written configuration comes near this; a larger file is a mistake or an attack.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
    // How often a folder that could not be watched is tried again when nothing changes around it.
    static constexpr platform::Duration watchRetryInterval = platform::seconds(10);

    // Does no file-system I/O. `directory` empty: ~/.config/ovrik of the file system's home.
    FileConfigStore(platform::Runtime& runtime, std::shared_ptr<platform::FileSystem> fileSystem,
                    std::shared_ptr<platform::DirectoryWatcher> watcher, std::string directory = {});
    ~FileConfigStore() override;
    FileConfigStore(const FileConfigStore&) = delete;
    FileConfigStore& operator=(const FileConfigStore&) = delete;

    Config current() const override { return config_; }
    const std::string& fileURL() const override { return fileURL_; }
    const std::string& directoryURL() const { return directoryURL_; }
    bool fileExists() const override;
    void reload() override;
    bool save(const Config& config) override;
    bool replace(const Config& config) override;
    bool createDefaultIfMissing() override;
    ConfigFileStatus fileStatus() const override { return status_; }
    void forgetKeptCopy() override;
    void startWatching() override;
    void stopWatching() override;

private:
    // What one reading of the file came to.
    struct Reading {
        enum class Outcome { decoded, missing, tooLarge, unreadable, undecodable } outcome;
        std::optional<Config> config;
        std::optional<std::string> bytes;
        ConfigReadReport report;
        std::string ioError;
        std::optional<std::uint64_t> size;
    };
    static Reading read(const platform::FileSystem& files, const std::string& file);

    void scheduleReload();
    // Watches the folder of the file a linked config.json leads to as well (a dotfiles folder),
    // again wherever the link now leads; stops when it is no longer a link.
    void watchLinkTarget();
    std::unique_ptr<platform::DirectoryWatch> watchFolder(const std::string& folder);
    // Watches the configuration folder, or while there is none at its path, the nearest folder
    // above it that exists, so that the folder's return is seen: it is watched again then, and
    // the file read. A folder that cannot be watched is passed over for the one above it, and
    // tried again at its next change. A folder moved away, or no longer where a link on the way
    // leads, is let go of, like one removed. True when it watches another folder than before.
    bool followFolder();
    void folderChanged();
    // Watches the folders that hold a link on the way to the configuration folder, where the
    // link being pointed elsewhere shows.
    void followLinkFolders();
    void linkFolderChanged();
    bool missesAWatch() const;
    void scheduleWatchRetry();
    void retryWatches();
    void reloadInBackground();
    void apply(const Reading& reading);
    void adopt(const Config& config);
    bool write(const Config& config, bool replacing);
    // Keeps the file being replaced when a write of `bytes` would lose something of it. False
    // (with `failure`) when it cannot make sure of that; `kept` names what it kept.
    bool keepWhatIsOnDisk(platform::FileSystem::ReplacedFile& replaced, const std::string& bytes,
                          bool replacing, std::optional<KeptCopy>& kept, std::string& failure);
    // Gives a file, through `keepAs`, the first free name config.json.<UTC time>[-n].bak beside
    // config.json.
    std::optional<std::string>
    keepBeside(const std::function<bool(const std::string&, platform::IoError*)>& keepAs,
               std::string& failure);
    // Keeps, or removes when config.json holds the same, what saves that did not finish left
    // under their temporary names. Once per store, before its first reading or write.
    void recoverUnfinishedSaves();
    void setStatus(ConfigFileStatus status);

    platform::Runtime& runtime_;
    std::shared_ptr<platform::FileSystem> fileSystem_;
    std::shared_ptr<platform::DirectoryWatcher> watcher_;
    std::string directoryURL_;
    std::string fileURL_;
    Config config_;
    // The file's bytes as last read or written here, and whether a save may replace them as they
    // are: only what the store wrote itself or read without a repair.
    std::optional<std::string> lastSeen_;
    bool lastSeenIsWhole_ = false;
    // Whether the last reading put something wrong in the log (the file missing, unusable or
    // repaired): the reading that finds it whole again says so, or the failure would stay the
    // log's last word on the file.
    bool lastReadingComplained_ = false;
    ConfigFileStatus status_;
    bool unfinishedSavesRecovered_ = false;
    bool watching_ = false;
    // The configuration folder, or the folder above it watched while it is missing or cannot be
    // watched.
    std::string watchedFolder_;
    std::unique_ptr<platform::DirectoryWatch> source_;
    // The folder on the way that could not be watched; said once in the log until it can be.
    std::string unwatchable_;
    std::map<std::string, std::unique_ptr<platform::DirectoryWatch>> linkFolderSources_;
    std::set<std::string> unwatchableLinkFolders_;
    std::string targetFolder_;
    std::unique_ptr<platform::DirectoryWatch> targetSource_;
    bool targetUnwatchable_ = false;
    platform::WorkItemPtr debounceWorkItem_;
    platform::WorkItemPtr retryWorkItem_;
    platform::QueuePtr readQueue_;
    // Bumped by every reload and by stopWatching, so a reading that finishes late is dropped.
    uint64_t readGeneration_ = 0;
};

} // namespace ovrik
