#pragma once

#include "platform/DirectoryWatcher.h"
#include "platform/FileSystem.h"
#include "platform/LogSink.h"
#include "platform/Runtime.h"
#include "platform/UserDefaults.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace ovrik::linux_ {

// User defaults kept as one JSON object in a file of their own, outside the watched
// configuration folder. The file is read when the object is made. Changes take effect in memory
// at once and reach the disk from a queue of their own, kSettle after the first of them: the
// changes one switch makes go out together, by an atomic replacement, so a crash leaves the old or
// the new file, never a torn one, and loses no more than that moment. Changes whose write failed
// (a read-only folder, a full disk) are kept, in order, and go out with the next write: one made
// for a later change, or a retry that waits longer after each failure. flush() and destruction
// write what is pending at once, on the calling thread.
//
// Several programs may share the file (one instance per display, one home): each write is made
// under a lock on a file beside it, to the file as it is then, with this object's changes applied
// to it (a count added to, a key set or removed), and what it wrote becomes what this object reads.
// Given a watcher, what the others write is read as they write it, and observers are told.
// A file that cannot be read as the expected shape (an object whose values nest at most kMaxDepth
// deep) is renamed aside, never overwritten. Safe to use from any thread; made and destroyed on
// the main thread.
class JsonUserDefaults : public platform::UserDefaults {
public:
    // Reads a JSON document without recursion; nullopt (and a reason in `error`) when malformed.
    using Parse = std::function<std::optional<nlohmann::json>(std::string_view text, std::string* error)>;

    // Deepest nesting of a stored value below its key; the values kept here are flat.
    static constexpr int kMaxDepth = 16;
    // How long a write waits for the changes that belong with the first one: a switch stores a
    // count and the total one after the other, within far less than this.
    static constexpr std::chrono::milliseconds kSettle{100};
    // The wait before the first retry of a failed write; it doubles with each failure that
    // follows, up to kLastRetry. A change made meanwhile is written (and the rest retried) sooner.
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kLastRetry{60000};
    // How long a write waits for another program's write to end before it goes ahead.
    static constexpr std::chrono::milliseconds kLockPatience{2000};

    struct Options {
        // Empty: defaultPath().
        std::string path = {};
        // Null: the real file system.
        std::shared_ptr<platform::FileSystem> files = {};
        // Watches the file's folder, so that what other programs write there is read at once.
        // Null: what they wrote is read with the answer to this object's next write.
        std::shared_ptr<platform::DirectoryWatcher> watcher = {};
    };

    JsonUserDefaults(platform::Runtime& runtime, Parse parse, std::shared_ptr<platform::LogSink> log);
    JsonUserDefaults(platform::Runtime& runtime, Parse parse, std::shared_ptr<platform::LogSink> log,
                     Options options);
    // Writes what is still pending before it returns.
    ~JsonUserDefaults() override;
    JsonUserDefaults(const JsonUserDefaults&) = delete;
    JsonUserDefaults& operator=(const JsonUserDefaults&) = delete;

    // The stored object in `text`, or nullopt (and why, in `reason`) when it is not of that shape.
    static std::optional<nlohmann::json> decode(std::string_view text, const Parse& parse,
                                                std::string* reason = nullptr);

    // $XDG_STATE_HOME/ovrik/defaults.json, with the state home defaulting to ~/.local/state.
    static std::string defaultPath();

    const std::string& path() const;

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void setValue(const std::string& key, const nlohmann::json& value) override;
    void remove(const std::string& key) override;
    void add(const std::string& key, const std::optional<std::string>& member, long long delta) override;
    std::unique_ptr<Observation> observe(std::function<void()> onChange) override;

    // Writes every change made so far, now, on the calling thread. False when the write failed:
    // the changes are still pending then, and are retried.
    bool flush();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace ovrik::linux_
