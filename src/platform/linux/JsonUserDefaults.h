#pragma once

#include "platform/FileSystem.h"
#include "platform/LogSink.h"
#include "platform/UserDefaults.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace ovrik::linux_ {

// User defaults kept as one JSON object in a file of their own, outside the watched
// configuration folder. The file is read when the object is made. Changes take effect in memory
// at once and reach the disk from a thread of its own: changes that arrive within `settle` of the
// first one, or while a write runs, are written together, whole, by an atomic replacement, so a
// crash leaves the old or the new file, never a torn one; flush() and destruction write what is
// pending at once. Several programs may share the file (one instance per display, one home):
// each write is made under a lock on a file beside it, to the file as it is then, with this
// object's changes since its last write applied to it (a count added to, a key set or removed),
// and what it wrote becomes what this object reads. A file that cannot be read as the expected
// shape (an object whose values nest at most kMaxDepth deep) is renamed aside, never overwritten.
// Safe to use from any thread.
class JsonUserDefaults : public platform::UserDefaults {
public:
    // Reads a JSON document without recursion; nullopt (and a reason in `error`) when malformed.
    using Parse = std::function<std::optional<nlohmann::json>(std::string_view text, std::string* error)>;

    // Deepest nesting of a stored value below its key; the values kept here are flat.
    static constexpr int kMaxDepth = 16;
    // How long a write waits for more changes to join it: a switch stores twice, and a user
    // switching often should cost a write every so often, not one per switch.
    static constexpr std::chrono::milliseconds kSettle{2000};
    // How long a write waits for another program's write to end before it goes ahead.
    static constexpr std::chrono::milliseconds kLockPatience{2000};

    // `path` empty: defaultPath(); `files` null: the real file system.
    JsonUserDefaults(Parse parse, std::shared_ptr<platform::LogSink> log, std::string path = {},
                     std::shared_ptr<platform::FileSystem> files = nullptr,
                     std::chrono::milliseconds settle = kSettle);
    // Writes what is still pending before it returns.
    ~JsonUserDefaults() override;
    JsonUserDefaults(const JsonUserDefaults&) = delete;
    JsonUserDefaults& operator=(const JsonUserDefaults&) = delete;

    // The stored object in `text`, or nullopt (and why, in `reason`) when it is not of that shape.
    static std::optional<nlohmann::json> decode(std::string_view text, const Parse& parse,
                                                std::string* reason = nullptr);

    // $XDG_STATE_HOME/ovrik/defaults.json, with the state home defaulting to ~/.local/state.
    static std::string defaultPath();

    const std::string& path() const { return path_; }

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void setValue(const std::string& key, const nlohmann::json& value) override;
    void remove(const std::string& key) override;
    void add(const std::string& key, const std::optional<std::string>& member, long long delta) override;

    // Returns once every change made before the call was written (or its write failed).
    void flush();

private:
    // One change, as it is applied again to the file as another program may have left it.
    struct Edit {
        enum class Kind { set, remove, add } kind;
        std::string key;
        std::optional<std::string> member;
        nlohmann::json value;
        long long delta = 0;
    };
    static void apply(nlohmann::json& values, const Edit& edit);

    void load();
    void record(Edit edit);
    void writeLoop();
    // Writes `edits` over the file as it is now, under the lock; `mine` is what to write when there
    // is no file to merge with. The object written, or nullopt when the write failed.
    std::optional<nlohmann::json> writeMerged(const std::vector<Edit>& edits, const nlohmann::json& mine);
    void log(platform::LogLevel level, const std::string& message) const;

    std::string path_;
    std::shared_ptr<platform::LogSink> log_;
    std::shared_ptr<platform::FileSystem> files_;
    Parse parse_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::chrono::milliseconds settle_;
    nlohmann::json values_ = nlohmann::json::object();
    // Changes not yet written, in order.
    std::vector<Edit> pending_;
    bool lockTroubleSaid_ = false;
    // A file we could neither read nor move aside is never written over.
    bool writable_ = true;
    uint64_t changes_ = 0;
    uint64_t writtenChanges_ = 0;
    bool flushing_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

} // namespace ovrik::linux_
