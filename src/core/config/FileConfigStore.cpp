#include "core/config/FileConfigStore.h"

#include "core/config/ConfigCodec.h"
#include "core/support/Log.h"

#include <cerrno>

namespace ovrik {

namespace {
std::string describe(const platform::IoError& error) {
    return error.message.empty() ? std::string("unknown error") : error.message;
}
} // namespace

FileConfigStore::FileConfigStore(platform::Runtime& runtime, std::shared_ptr<platform::FileSystem> fileSystem,
                                 std::shared_ptr<platform::DirectoryWatcher> watcher, std::string directory)
    : runtime_(runtime), fileSystem_(std::move(fileSystem)), watcher_(std::move(watcher)),
      directoryURL_(directory.empty() ? fileSystem_->homeDirectory() + "/.config/ovrik"
                                      : std::move(directory)),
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
    // A reading that began before this write would bring back what it replaced.
    ++readGeneration_;
    adopt(config);
    return true;
}

bool FileConfigStore::createDefaultIfMissing() {
    if (fileExists())
        return false;
    Log::config.info("no config file at %{public}s; generating a default one", fileURL_);
    return save(Config::defaultValue());
}

FileConfigStore::Reading FileConfigStore::read(const platform::FileSystem& files, const std::string& file) {
    platform::IoError ioError;
    auto bytes = files.readAtMost(file, kMaxFileBytes, &ioError);
    if (!bytes) {
        if (ioError.code == EFBIG)
            return {Reading::Outcome::tooLarge, std::nullopt, {}};
        return {Reading::Outcome::missing, std::nullopt, {}};
    }
    std::string error;
    auto decoded = ConfigCodec::decode(*bytes, &error);
    if (!decoded)
        return {Reading::Outcome::undecodable, std::nullopt, error};
    return {Reading::Outcome::decoded, std::move(decoded), {}};
}

void FileConfigStore::apply(const Reading& reading) {
    switch (reading.outcome) {
    case Reading::Outcome::missing:
        Log::config.info("no config file at %{public}s; keeping current config", fileURL_);
        return;
    case Reading::Outcome::tooLarge:
        Log::config.error("config file at %{public}s is larger than %{public}s; keeping current config",
                          fileURL_, std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB");
        return;
    case Reading::Outcome::undecodable:
        Log::config.error("failed to decode config: %{public}s; keeping current config", reading.error);
        return;
    case Reading::Outcome::decoded:
        adopt(*reading.config);
        return;
    }
}

void FileConfigStore::reload() {
    ++readGeneration_;
    apply(read(*fileSystem_, fileURL_));
}

void FileConfigStore::reloadInBackground() {
    if (!readQueue_)
        readQueue_ = runtime_.makeSerialQueue("config.read");
    const uint64_t generation = ++readGeneration_;
    std::weak_ptr<FileConfigStore> weak = weak_from_this();
    platform::Queue& main = runtime_.main();
    readQueue_->async([weak, &main, files = fileSystem_, file = fileURL_, generation] {
        auto reading = std::make_shared<Reading>(read(*files, file));
        main.async([weak, reading, generation] {
            auto self = weak.lock();
            if (self && self->readGeneration_ == generation)
                self->apply(*reading);
        });
    });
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
    ++readGeneration_;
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
            self->reloadInBackground();
    });
    runtime_.main().asyncAfter(reloadDebounce, debounceWorkItem_);
}

} // namespace ovrik
