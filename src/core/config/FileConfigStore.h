#pragma once

#include "core/config/ConfigStore.h"
#include "platform/DirectoryWatcher.h"
#include "platform/FileSystem.h"
#include "platform/Runtime.h"

#include <memory>
#include <string>

namespace ovrik {

// The configuration file at ~/.config/ovrik/config.json: written atomically, read leniently,
// its folder watched so that hand edits take effect without a restart. Create it with
// std::make_shared: the watch and the debounced reload hold it weakly.
class FileConfigStore : public ConfigStore, public std::enable_shared_from_this<FileConfigStore> {
public:
    // Bursts of folder events closer together than this produce one reload.
    static constexpr platform::Duration reloadDebounce = platform::millis(150);

    // Does no file-system I/O.
    FileConfigStore(platform::Runtime& runtime, std::shared_ptr<platform::FileSystem> fileSystem,
                    std::shared_ptr<platform::DirectoryWatcher> watcher);
    ~FileConfigStore() override;
    FileConfigStore(const FileConfigStore&) = delete;
    FileConfigStore& operator=(const FileConfigStore&) = delete;

    Config current() const override { return config_; }
    const std::string& fileURL() const override { return fileURL_; }
    const std::string& directoryURL() const { return directoryURL_; }
    bool fileExists() const override;
    void reload() override;
    bool save(const Config& config) override;
    bool createDefaultIfMissing() override;
    void startWatching() override;
    void stopWatching() override;

private:
    void scheduleReload();
    void adopt(const Config& config);

    platform::Runtime& runtime_;
    std::shared_ptr<platform::FileSystem> fileSystem_;
    std::shared_ptr<platform::DirectoryWatcher> watcher_;
    std::string directoryURL_;
    std::string fileURL_;
    Config config_;
    std::unique_ptr<platform::DirectoryWatch> source_;
    platform::WorkItemPtr debounceWorkItem_;
};

} // namespace ovrik
