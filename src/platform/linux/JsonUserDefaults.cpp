#include "platform/linux/JsonUserDefaults.h"
#include "platform/linux/XdgDirectories.h"

#include "platform/linux/PosixFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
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
                                   std::shared_ptr<platform::FileSystem> files)
    : path_(path.empty() ? defaultPath() : std::move(path)), log_(std::move(log)),
      files_(files ? std::move(files) : std::make_shared<PosixFileSystem>()), parse_(std::move(parse)) {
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

void JsonUserDefaults::setValue(const std::string& key, const nlohmann::json& value) {
    {
        std::lock_guard lock(mutex_);
        values_[key] = value;
        ++changes_;
    }
    wake_.notify_all();
}

void JsonUserDefaults::remove(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        if (values_.erase(key) == 0)
            return;
        ++changes_;
    }
    wake_.notify_all();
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
        // Let the rest of a burst (a switch stores two keys) join this write.
        wake_.wait_for(lock, kSettle, [&] { return stopping_ || flushing_; });
        flushing_ = false;
        const uint64_t snapshot = changes_;
        if (!writable_) {
            writtenChanges_ = snapshot;
            written_.notify_all();
            continue;
        }
        const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        lock.unlock();
        platform::IoError error;
        const std::string folder = std::filesystem::path(path_).parent_path().string();
        const bool ok =
            files_->createDirectories(folder, &error) && files_->writeAtomically(path_, text, &error);
        if (!ok)
            log(platform::LogLevel::Error, "failed to save the defaults to " + path_ + ": " + error.message);
        lock.lock();
        writtenChanges_ = snapshot;
        written_.notify_all();
    }
}

} // namespace ovrik::linux_
