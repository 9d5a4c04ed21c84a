#include "platform/linux/JsonUserDefaults.h"
#include "platform/linux/XdgDirectories.h"

#include "platform/linux/PosixFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <expected>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ovrik::linux_ {

namespace {

// Walks the tree with a stack of its own: the file is outside input, so its nesting must not
// decide how deep this thread's stack goes. A number no double can hold arrives as a binary
// value, which nothing here stores either.
bool nestsAtMost(const nlohmann::json& root, int maxDepth) {
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (value->is_binary())
            return false;
        if (!value->is_structured())
            continue;
        if (depth >= maxDepth)
            return false;
        for (const auto& child : *value)
            pending.emplace_back(&child, depth + 1);
    }
    return true;
}

// Moves the file to a new name beside it, never over an earlier one: the name of the moved file,
// or empty when it could not be moved.
std::string moveAside(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path + ".unreadable-" + stamp;
    for (int n = 0; n < 100; ++n) {
        const std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

struct JsonUserDefaults::Core : std::enable_shared_from_this<Core> {
    // One change, as it is applied again to the file as another program may have left it.
    struct Edit {
        enum class Kind { set, remove, add } kind;
        std::string key;
        std::optional<std::string> member;
        nlohmann::json value;
        long long delta = 0;
    };

    Core(platform::Runtime& runtime, Parse parse, std::shared_ptr<platform::LogSink> log, Options options)
        : runtime(runtime), path(options.path.empty() ? defaultPath() : std::move(options.path)),
          folder(std::filesystem::path(path).parent_path().string()), log(std::move(log)),
          files(options.files ? std::move(options.files) : std::make_shared<PosixFileSystem>()),
          parse(std::move(parse)), watcher(std::move(options.watcher)),
          queue(runtime.makeSerialQueue("defaults.write")) {}

    static void apply(nlohmann::json& values, const Edit& edit) {
        switch (edit.kind) {
        case Edit::Kind::set:
            values[edit.key] = edit.value;
            return;
        case Edit::Kind::remove:
            values.erase(edit.key);
            return;
        case Edit::Kind::add:
            addTo(values[edit.key], edit.member, edit.delta);
            return;
        }
    }

    void say(platform::LogLevel level, const std::string& message) const {
        if (log)
            log->write({"com.fennmoor.ovrik", "defaults", level, message});
    }

    void load();
    void record(Edit edit);
    bool writePending();
    std::expected<nlohmann::json, std::string> writeMerged(const std::vector<Edit>& edits,
                                                           const nlohmann::json& mine);
    void scheduleRetry();
    void ran(bool retry);
    void reloadSoon();
    void reload();
    // `values` made `base` with the pending changes applied, under `mutex`: whether that
    // changed what value() returns from `before`, for the observers to hear of it.
    bool rebased(const nlohmann::json& before);
    // On the main queue, once `mutex` is let go.
    void tellObserversSoon();
    void followSoon();
    void tellObservers();
    void follow();

    platform::Runtime& runtime;
    const std::string path;
    const std::string folder;
    const std::shared_ptr<platform::LogSink> log;
    const std::shared_ptr<platform::FileSystem> files;
    const Parse parse;
    const std::shared_ptr<platform::DirectoryWatcher> watcher;
    const platform::QueuePtr queue;

    mutable std::mutex mutex;
    // The file as this object last read or wrote it.
    nlohmann::json base = nlohmann::json::object();
    // What value() reads: `base` with the pending changes applied.
    nlohmann::json values = nlohmann::json::object();
    // Changes not written yet, in order: those of a write that failed stay at the front.
    std::vector<Edit> pending;
    bool settleQueued = false;
    bool retryQueued = false;
    bool reloadQueued = false;
    std::chrono::milliseconds retryDelay = kFirstRetry;
    // The last write failed; said once until one succeeds.
    bool failing = false;
    bool lockTroubleSaid = false;
    // The folder is not watched though a watcher was given (it did not exist, or went away).
    bool watchWanted = false;

    // One write, or one reading of what others wrote, at a time.
    std::mutex writeMutex;

    std::mutex observersMutex;
    std::map<uint64_t, std::function<void()>> observers;
    uint64_t nextObserver = 0;

    // Main thread only.
    std::unique_ptr<platform::DirectoryWatch> watch;
};

namespace {

class CoreObservation : public platform::UserDefaults::Observation {
public:
    CoreObservation(std::weak_ptr<JsonUserDefaults::Core> core, uint64_t id)
        : core_(std::move(core)), id_(id) {}
    ~CoreObservation() override;

private:
    std::weak_ptr<JsonUserDefaults::Core> core_;
    uint64_t id_;
};

// The lock other programs writing the same file take from their reading to their renaming; let
// go when this ends.
class FileLock {
public:
    explicit FileLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)), openError_(errno) {}
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Waits up to `patience` for it; why not, in words, when it was not taken.
    std::string take(std::chrono::milliseconds patience) {
        if (fd_ < 0)
            return std::strerror(openError_);
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return {};
            if (errno != EWOULDBLOCK && errno != EINTR)
                return std::strerror(errno);
            if (std::chrono::steady_clock::now() >= deadline)
                return "another program holds it";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    int fd_;
    int openError_;
};

} // namespace

void JsonUserDefaults::Core::load() {
    platform::IoError error;
    auto text = files->read(path, &error);
    std::string reason;
    if (!text) {
        if (error.code == ENOENT || error.code == ENOTDIR)
            return; // nothing there to keep
        reason = error.message;
    } else if (auto decoded = decode(*text, parse, &reason)) {
        base = std::move(*decoded);
        values = base;
        return;
    }
    // Whatever it holds may be the user's counts of years: keep it for them rather than let the
    // next change write over it.
    const std::string aside = moveAside(path);
    if (!aside.empty()) {
        say(platform::LogLevel::Error, "cannot read the defaults at " + path + " (" + reason +
                                           "); kept it as " + aside + " and started with empty defaults");
    } else {
        say(platform::LogLevel::Error, "cannot read the defaults at " + path + " (" + reason +
                                           ") nor move it aside; changes to them are kept and saved once it "
                                           "can be read or moved aside");
    }
}

void JsonUserDefaults::Core::record(Edit edit) {
    bool queueWrite = false;
    {
        std::lock_guard lock(mutex);
        apply(values, edit);
        pending.push_back(std::move(edit));
        queueWrite = !std::exchange(settleQueued, true);
    }
    if (queueWrite)
        queue->asyncAfter(kSettle, [weak = weak_from_this()] {
            if (auto core = weak.lock())
                core->ran(false);
        });
}

void JsonUserDefaults::Core::ran(bool retry) {
    {
        std::lock_guard lock(mutex);
        (retry ? retryQueued : settleQueued) = false;
    }
    if (!writePending())
        scheduleRetry();
}

void JsonUserDefaults::Core::scheduleRetry() {
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex);
        if (retryQueued || pending.empty())
            return;
        retryQueued = true;
        delay = retryDelay;
        retryDelay = std::min(retryDelay * 2, kLastRetry);
    }
    queue->asyncAfter(delay, [weak = weak_from_this()] {
        if (auto core = weak.lock())
            core->ran(true);
    });
}

bool JsonUserDefaults::Core::writePending() {
    std::lock_guard writing(writeMutex);
    std::vector<Edit> edits;
    nlohmann::json mine;
    {
        std::lock_guard lock(mutex);
        if (pending.empty())
            return true;
        edits = pending;
        mine = values;
    }
    auto merged = writeMerged(edits, mine);
    bool changed = false;
    bool unwatched = false;
    bool wasFailing = false;
    {
        std::lock_guard lock(mutex);
        wasFailing = std::exchange(failing, !merged);
        if (merged) {
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(edits.size()));
            retryDelay = kFirstRetry;
            // What others wrote is read from now on, with what changed here during the write.
            base = std::move(*merged);
            changed = rebased(std::exchange(values, base));
            unwatched = watchWanted;
        }
        // Otherwise they are kept, to go out with the next write: dropping them would lose counts
        // for good, and bring back keys a reset removed.
    }
    if (!merged) {
        if (!wasFailing)
            say(platform::LogLevel::Error, merged.error() + "; the changes are kept until they can be saved");
        return false;
    }
    if (wasFailing)
        say(platform::LogLevel::Notice, "saved the defaults to " + path + " again");
    if (changed)
        tellObserversSoon();
    if (unwatched)
        followSoon(); // the folder may be there now
    return true;
}

bool JsonUserDefaults::Core::rebased(const nlohmann::json& before) {
    for (const auto& edit : pending)
        apply(values, edit);
    return values != before;
}

void JsonUserDefaults::Core::tellObserversSoon() {
    runtime.main().async([weak = weak_from_this()] {
        if (auto core = weak.lock())
            core->tellObservers();
    });
}

void JsonUserDefaults::Core::followSoon() {
    runtime.main().async([weak = weak_from_this()] {
        if (auto core = weak.lock())
            core->follow();
    });
}

std::expected<nlohmann::json, std::string> JsonUserDefaults::Core::writeMerged(const std::vector<Edit>& edits,
                                                                               const nlohmann::json& mine) {
    platform::IoError error;
    if (!files->createDirectories(folder, &error))
        return std::unexpected("failed to save the defaults to " + path + ": " + error.message);
    // Another program writing the same file holds this lock from its reading to its renaming.
    // One that keeps it too long (stopped, or not ours) is not waited for without end: a write
    // without the lock can lose only that program's latest changes.
    const std::string lockPath = path + ".lock";
    FileLock fileLock(lockPath);
    if (auto trouble = fileLock.take(kLockPatience); !trouble.empty() && !lockTroubleSaid) {
        lockTroubleSaid = true;
        say(platform::LogLevel::Error,
            "cannot lock " + lockPath + " (" + trouble + "); writing the defaults without it");
    }

    nlohmann::json merged;
    auto text = files->read(path, &error);
    if (text) {
        std::string reason;
        if (auto decoded = decode(*text, parse, &reason)) {
            merged = *decoded;
            for (const auto& edit : edits)
                apply(merged, edit);
            if (merged == *decoded)
                return merged; // nothing to change there
        } else {
            // Not ours to write over: kept aside, as when it was first read, and what this
            // object knew of the values written in its place.
            const std::string aside = moveAside(path);
            if (aside.empty())
                return std::unexpected("cannot read the defaults at " + path + " (" + reason +
                                       ") nor move it aside; not writing over them");
            say(platform::LogLevel::Error,
                "cannot read the defaults at " + path + " (" + reason + "); kept it as " + aside);
            merged = mine;
        }
    } else if (error.code == ENOENT) {
        // Removed, by the user or another program: the values start again from nothing.
        merged = nlohmann::json::object();
        for (const auto& edit : edits)
            apply(merged, edit);
        if (merged.empty())
            return merged;
    } else {
        return std::unexpected("cannot read the defaults at " + path + " (" + error.message +
                               "); not writing over them");
    }
    if (!files->writeAtomically(
            path, merged.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", &error))
        return std::unexpected("failed to save the defaults to " + path + ": " + error.message);
    return merged;
}

void JsonUserDefaults::Core::reloadSoon() {
    {
        std::lock_guard lock(mutex);
        if (std::exchange(reloadQueued, true))
            return;
    }
    queue->async([weak = weak_from_this()] {
        if (auto core = weak.lock())
            core->reload();
    });
}

void JsonUserDefaults::Core::reload() {
    std::lock_guard reading(writeMutex);
    {
        std::lock_guard lock(mutex);
        reloadQueued = false;
    }
    platform::IoError error;
    nlohmann::json disk = nlohmann::json::object();
    if (auto text = files->read(path, &error)) {
        auto decoded = decode(*text, parse);
        if (!decoded)
            return; // the next write keeps it aside
        disk = std::move(*decoded);
    } else if (error.code != ENOENT) {
        return;
    }
    bool changed = false;
    {
        std::lock_guard lock(mutex);
        if (disk == base)
            return;
        base = std::move(disk);
        changed = rebased(std::exchange(values, base));
    }
    if (changed)
        tellObserversSoon();
}

void JsonUserDefaults::Core::tellObservers() {
    std::vector<uint64_t> ids;
    {
        std::lock_guard lock(observersMutex);
        for (const auto& [id, onChange] : observers)
            ids.push_back(id);
    }
    // An observer may end its own or another's observation as it is told.
    for (uint64_t id : ids) {
        std::function<void()> onChange;
        {
            std::lock_guard lock(observersMutex);
            auto it = observers.find(id);
            if (it == observers.end())
                continue;
            onChange = it->second;
        }
        onChange();
    }
}

void JsonUserDefaults::Core::follow() {
    if (!watcher || (watch && !watch->folderLeft()))
        return;
    watch.reset();
    watch = watcher->watch(folder, [weak = weak_from_this()] {
        auto core = weak.lock();
        if (!core)
            return;
        core->reloadSoon();
        if (core->watch && core->watch->folderLeft())
            core->followSoon(); // not from within its own delivery: the watch is replaced
    });
    std::lock_guard lock(mutex);
    watchWanted = !watch;
}

CoreObservation::~CoreObservation() {
    if (auto core = core_.lock()) {
        std::lock_guard lock(core->observersMutex);
        core->observers.erase(id_);
    }
}

JsonUserDefaults::JsonUserDefaults(platform::Runtime& runtime, Parse parse,
                                   std::shared_ptr<platform::LogSink> log)
    : JsonUserDefaults(runtime, std::move(parse), std::move(log), Options{}) {}

JsonUserDefaults::JsonUserDefaults(platform::Runtime& runtime, Parse parse,
                                   std::shared_ptr<platform::LogSink> log, Options options)
    : core_(std::make_shared<Core>(runtime, std::move(parse), std::move(log), std::move(options))) {
    core_->load();
    if (core_->watcher) {
        // A folder that is there can be watched from the start, before anything is written to it.
        core_->files->createDirectories(core_->folder);
        core_->follow();
    }
}

JsonUserDefaults::~JsonUserDefaults() {
    core_->watch.reset();
    if (!core_->writePending()) {
        size_t lost = 0;
        {
            std::lock_guard lock(core_->mutex);
            lost = core_->pending.size();
        }
        core_->say(platform::LogLevel::Error,
                   "could not save the defaults to " + core_->path + " before the end: " +
                       (lost == 1 ? std::string("1 change is") : std::to_string(lost) + " changes are") +
                       " lost");
    }
}

std::string JsonUserDefaults::defaultPath() {
    return XdgDirectories::current().stateHome + "/ovrik/defaults.json";
}

const std::string& JsonUserDefaults::path() const {
    return core_->path;
}

std::optional<nlohmann::json> JsonUserDefaults::decode(std::string_view text, const Parse& parse,
                                                       std::string* reason) {
    std::string why;
    auto parsed = parse(text, &why);
    if (parsed && !parsed->is_object())
        why = "not a JSON object";
    else if (parsed && !nestsAtMost(*parsed, kMaxDepth + 1))
        why = "values nested deeper than " + std::to_string(kMaxDepth) + " levels, or numbers out of range";
    else if (parsed)
        return parsed;
    if (reason)
        *reason = why;
    return std::nullopt;
}

std::optional<nlohmann::json> JsonUserDefaults::value(const std::string& key) const {
    std::lock_guard lock(core_->mutex);
    auto it = core_->values.find(key);
    if (it == core_->values.end())
        return std::nullopt;
    return *it;
}

void JsonUserDefaults::setValue(const std::string& key, const nlohmann::json& value) {
    core_->record({Core::Edit::Kind::set, key, std::nullopt, value, 0});
}

void JsonUserDefaults::remove(const std::string& key) {
    // Recorded even when this object holds no such key: another program may have stored it since
    // this one last read the file, and the removal is meant for what is stored.
    core_->record({Core::Edit::Kind::remove, key, std::nullopt, nullptr, 0});
}

void JsonUserDefaults::add(const std::string& key, const std::optional<std::string>& member,
                           long long delta) {
    core_->record({Core::Edit::Kind::add, key, member, nullptr, delta});
}

std::unique_ptr<platform::UserDefaults::Observation>
JsonUserDefaults::observe(std::function<void()> onChange) {
    std::lock_guard lock(core_->observersMutex);
    const uint64_t id = core_->nextObserver++;
    core_->observers.emplace(id, std::move(onChange));
    return std::make_unique<CoreObservation>(core_, id);
}

bool JsonUserDefaults::flush() {
    if (core_->writePending())
        return true;
    core_->scheduleRetry();
    return false;
}

} // namespace ovrik::linux_
