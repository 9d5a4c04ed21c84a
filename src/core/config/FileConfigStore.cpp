#include "core/config/FileConfigStore.h"

#include "core/config/ConfigCodec.h"
#include "core/support/Log.h"

namespace ovrik {

namespace {
std::string describe(const platform::IoError& error) {
    return error.message.empty() ? std::string("unknown error") : error.message;
}
} // namespace

FileConfigStore::FileConfigStore(platform::Runtime& runtime, std::shared_ptr<platform::FileSystem> fileSystem,
                                 std::shared_ptr<platform::DirectoryWatcher> watcher)
    : runtime_(runtime), fileSystem_(std::move(fileSystem)), watcher_(std::move(watcher)),
      directoryURL_(fileSystem_->homeDirectory() + "/.config/ovrik"),
      fileURL_(directoryURL_ + "/config.json") {}

FileConfigStore::~FileConfigStore() {
    stopWatching();
}

bool FileConfigStore::fileExists() const {
    return fileSystem_->exists(fileURL_);
}

void FileConfigStore::adopt(const Config& config) {
    bool changed = !(config == config_);
    config_ = config;
    if (!changed || !onChange)
        return;
    // Copies, so a listener that replaces itself or saves again does not pull them from under us.
    auto handler = onChange;
    Config adopted = config_;
    handler(adopted);
}

bool FileConfigStore::save(const Config& config) {
    platform::IoError ioError;
    std::string failure;
    if (!fileSystem_->createDirectories(directoryURL_, &ioError)) {
        failure = describe(ioError);
    } else if (auto bytes = ConfigCodec::encode(config, &failure)) {
        if (!fileSystem_->writeAtomically(fileURL_, *bytes, &ioError))
            failure = describe(ioError);
    }
    if (!failure.empty()) {
        Log::config.error("failed to save config to %{public}s: %{public}s", fileURL_, failure);
        return false;
    }
    adopt(config);
    return true;
}

bool FileConfigStore::createDefaultIfMissing() {
    if (fileExists())
        return false;
    Log::config.info("no config file at %{public}s; generating a default one", fileURL_);
    return save(Config::defaultValue());
}

void FileConfigStore::reload() {
    auto bytes = fileSystem_->read(fileURL_);
    if (!bytes) {
        Log::config.info("no config file at %{public}s; keeping current config", fileURL_);
        return;
    }
    std::string error;
    auto decoded = ConfigCodec::decode(*bytes, &error);
    if (!decoded) {
        Log::config.error("failed to decode config: %{public}s; keeping current config", error);
        return;
    }
    adopt(*decoded);
}

void FileConfigStore::startWatching() {
    if (!config_.options.hotReloadConfig || source_)
        return;
    std::weak_ptr<FileConfigStore> weak = weak_from_this();
    source_ = watcher_->watch(directoryURL_, [weak] {
        if (auto self = weak.lock())
            self->scheduleReload();
    });
    if (!source_)
        Log::config.error("unable to watch config directory at %{public}s", directoryURL_);
}

void FileConfigStore::stopWatching() {
    if (debounceWorkItem_) {
        debounceWorkItem_->cancel();
        debounceWorkItem_.reset();
    }
    if (source_) {
        source_->cancel();
        source_.reset();
    }
}

void FileConfigStore::scheduleReload() {
    if (debounceWorkItem_)
        debounceWorkItem_->cancel();
    std::weak_ptr<FileConfigStore> weak = weak_from_this();
    debounceWorkItem_ = platform::makeWorkItem([weak] {
        if (auto self = weak.lock())
            self->reload();
    });
    runtime_.main().asyncAfter(reloadDebounce, debounceWorkItem_);
}

} // namespace ovrik
