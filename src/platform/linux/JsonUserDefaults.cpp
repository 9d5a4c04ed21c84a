#include "platform/linux/JsonUserDefaults.h"
#include "platform/linux/XdgDirectories.h"

#include "platform/linux/PosixFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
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

JsonUserDefaults::JsonUserDefaults(Parse parse, std::shared_ptr<platform::LogSink> log, std::string path,
                                   std::shared_ptr<platform::FileSystem> files,
                                   std::chrono::milliseconds settle)
    : path_(path.empty() ? defaultPath() : std::move(path)), log_(std::move(log)),
      files_(files ? std::move(files) : std::make_shared<PosixFileSystem>()), parse_(std::move(parse)),
      settle_(settle) {
    load();
    writer_ = std::thread([this] { writeLoop(); });
}

JsonUserDefaults::~JsonUserDefaults() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

std::string JsonUserDefaults::defaultPath() {
    return XdgDirectories::current().stateHome + "/ovrik/defaults.json";
}

void JsonUserDefaults::log(platform::LogLevel level, const std::string& message) const {
    if (log_)
        log_->write({"com.fennmoor.ovrik", "defaults", level, message});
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

void JsonUserDefaults::load() {
    platform::IoError error;
    auto text = files_->read(path_, &error);
    std::string reason;
    if (!text) {
        if (error.code == ENOENT || error.code == ENOTDIR)
            return; // nothing there to keep
        reason = error.message;
    } else if (auto decoded = decode(*text, parse_, &reason)) {
        values_ = std::move(*decoded);
        return;
    }
    // Whatever it holds may be the user's counts of years: keep it for them rather than let the
    // next change write over it.
    const std::string aside = moveAside(path_);
    if (!aside.empty()) {
        log(platform::LogLevel::Error, "cannot read the defaults at " + path_ + " (" + reason +
                                           "); kept it as " + aside + " and started with empty defaults");
    } else {
        writable_ = false;
        log(platform::LogLevel::Error, "cannot read the defaults at " + path_ + " (" + reason +
                                           ") nor move it aside; changes to them are not saved");
    }
}

std::optional<nlohmann::json> JsonUserDefaults::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return *it;
}

void JsonUserDefaults::apply(nlohmann::json& values, const Edit& edit) {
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

void JsonUserDefaults::record(Edit edit) {
    {
        std::lock_guard lock(mutex_);
        apply(values_, edit);
        pending_.push_back(std::move(edit));
        ++changes_;
    }
    wake_.notify_all();
}

void JsonUserDefaults::setValue(const std::string& key, const nlohmann::json& value) {
    record({Edit::Kind::set, key, std::nullopt, value, 0});
}

void JsonUserDefaults::remove(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        if (!values_.contains(key))
            return;
    }
    record({Edit::Kind::remove, key, std::nullopt, nullptr, 0});
}

void JsonUserDefaults::add(const std::string& key, const std::optional<std::string>& member,
                           long long delta) {
    record({Edit::Kind::add, key, member, nullptr, delta});
}

void JsonUserDefaults::flush() {
    std::unique_lock lock(mutex_);
    const uint64_t target = changes_;
    if (writtenChanges_ >= target)
        return;
    flushing_ = true;
    wake_.notify_all();
    written_.wait(lock, [&] { return writtenChanges_ >= target; });
}

void JsonUserDefaults::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || changes_ != writtenChanges_; });
        if (changes_ == writtenChanges_)
            return; // stopping, nothing pending
        // Let what follows within the settling time (the rest of a burst of switches) join this
        // write; a flush or the end of the object cuts the wait short.
        wake_.wait_for(lock, settle_, [&] { return stopping_ || flushing_; });
        flushing_ = false;
        const uint64_t snapshot = changes_;
        std::vector<Edit> edits = std::move(pending_);
        pending_.clear();
        if (!writable_) {
            writtenChanges_ = snapshot;
            written_.notify_all();
            continue;
        }
        const nlohmann::json mine = values_;
        lock.unlock();
        auto merged = writeMerged(edits, mine);
        lock.lock();
        if (merged) {
            // What others wrote is read from now on, with what changed here during the write.
            values_ = std::move(*merged);
            for (const auto& edit : pending_)
                apply(values_, edit);
        }
        writtenChanges_ = snapshot;
        written_.notify_all();
    }
}

std::optional<nlohmann::json> JsonUserDefaults::writeMerged(const std::vector<Edit>& edits,
                                                            const nlohmann::json& mine) {
    platform::IoError error;
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    if (!files_->createDirectories(folder, &error)) {
        log(platform::LogLevel::Error, "failed to save the defaults to " + path_ + ": " + error.message);
        return std::nullopt;
    }
    // Another program writing the same file holds this lock from its reading to its renaming.
    // One that keeps it too long (stopped, or not ours) is not waited for without end: a write
    // without the lock can lose only that program's latest changes.
    const std::string lockPath = path_ + ".lock";
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool locked = false;
    if (lockFd >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
        while (!(locked = ::flock(lockFd, LOCK_EX | LOCK_NB) == 0) &&
               (errno == EWOULDBLOCK || errno == EINTR) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!locked && !lockTroubleSaid_) {
        lockTroubleSaid_ = true;
        log(platform::LogLevel::Error, "cannot lock " + lockPath + " (" +
                                           (lockFd < 0 ? std::strerror(errno) : "another program holds it") +
                                           "); writing the defaults without it");
    }

    nlohmann::json merged = mine;
    auto text = files_->read(path_, &error);
    std::string reason;
    if (text) {
        if (auto decoded = decode(*text, parse_, &reason)) {
            merged = std::move(*decoded);
            for (const auto& edit : edits)
                apply(merged, edit);
        } else {
            // Not ours to write over: kept aside, as when it was first read.
            const std::string aside = moveAside(path_);
            log(platform::LogLevel::Error,
                "cannot read the defaults at " + path_ + " (" + reason + ")" +
                    (aside.empty() ? "; not writing over them" : "; kept it as " + aside));
            if (aside.empty())
                text.reset();
        }
    } else if (error.code != ENOENT) {
        log(platform::LogLevel::Error,
            "cannot read the defaults at " + path_ + " (" + error.message + "); not writing over them");
    }
    const bool mayWrite = text || error.code == ENOENT;
    const bool ok =
        mayWrite &&
        files_->writeAtomically(
            path_, merged.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", &error);
    if (mayWrite && !ok)
        log(platform::LogLevel::Error, "failed to save the defaults to " + path_ + ": " + error.message);
    if (lockFd >= 0)
        ::close(lockFd); // lets the lock go
    return ok ? std::optional(std::move(merged)) : std::nullopt;
}

} // namespace ovrik::linux_
