/*
 * Simulates directory watching on top of `SimFileSystem`: `watch` registers a folder listener and
 * returns a `SimWatch` handle that owns the shared `State`. File-system events are forwarded to
 * the runtime's main queue, and the callback runs only while that `State` is alive and active. The
 * watcher keeps weak references to states so tests can count and list active watches. Cancelling
 * or destroying the handle deactivates its `State` and unregisters the listener.
 */
#include "platform/sim/SimDirectoryWatcher.h"

namespace ovrik::sim {

struct SimDirectoryWatcher::State {
    bool active = true;
    std::string folder;
    std::function<void()> callback;
};

namespace {

class SimWatch : public platform::DirectoryWatch {
public:
    SimWatch(std::weak_ptr<SimFileSystem> fileSystem, uint64_t token,
             std::shared_ptr<SimDirectoryWatcher::State> state, std::string path, uint64_t folder)
        : fileSystem_(std::move(fileSystem)), token_(token), state_(std::move(state)), path_(std::move(path)),
          folder_(folder) {}
    ~SimWatch() override { cancel(); }

    bool folderLeft() const override {
        auto fs = fileSystem_.lock();
        // A folder now at the same path under another id counts as left, as does a file system
        // that is gone.
        return !fs || fs->folderId(path_) != folder_;
    }

    void cancel() override {
        // The `active` flag makes repeated cancels, including the one from the destructor, do
        // nothing.
        if (!state_->active)
            return;
        state_->active = false;
        if (auto fs = fileSystem_.lock())
            fs->removeFolderListener(token_);
    }

private:
    std::weak_ptr<SimFileSystem> fileSystem_;
    uint64_t token_;
    std::shared_ptr<SimDirectoryWatcher::State> state_;
    std::string path_;
    uint64_t folder_;
};

} // namespace

SimDirectoryWatcher::SimDirectoryWatcher(platform::Runtime& runtime,
                                         std::shared_ptr<SimFileSystem> fileSystem)
    : runtime_(runtime), fileSystem_(std::move(fileSystem)) {}

std::unique_ptr<platform::DirectoryWatch> SimDirectoryWatcher::watch(const std::string& directory,
                                                                     std::function<void()> onEvent) {
    if (beforeWatch_)
        beforeWatch_(directory);
    // A negative count fails every call, and a positive one counts down. A failed call returns no
    // handle and registers nothing, but the hook above has already run.
    if (failures_ != 0) {
        if (failures_ > 0)
            --failures_;
        return nullptr;
    }
    auto state = std::make_shared<State>();
    state->folder = directory;
    state->callback = std::move(onEvent);
    platform::Queue& main = runtime_.main();
    // The listener holds the state only weakly and checks it again on the main queue, so events
    // after a cancel are dropped.
    auto token = fileSystem_->addFolderListener(directory, [&main, weak = std::weak_ptr<State>(state)] {
        main.async([weak] {
            auto s = weak.lock();
            if (s && s->active && s->callback)
                s->callback();
        });
    });
    if (!token)
        return nullptr;
    std::erase_if(states_, [](const std::weak_ptr<State>& w) { return w.expired(); });
    states_.push_back(state);
    // An unknown folder id is recorded as 0.
    return std::make_unique<SimWatch>(fileSystem_, *token, std::move(state), directory,
                                      fileSystem_->folderId(directory).value_or(0));
}

size_t SimDirectoryWatcher::activeWatches() const {
    size_t n = 0;
    for (const auto& w : states_)
        if (auto s = w.lock(); s && s->active)
            ++n;
    return n;
}

std::vector<std::string> SimDirectoryWatcher::watchedFolders() const {
    std::vector<std::string> out;
    for (const auto& w : states_)
        if (auto s = w.lock(); s && s->active)
            out.push_back(s->folder);
    return out;
}

} // namespace ovrik::sim
