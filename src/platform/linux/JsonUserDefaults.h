#pragma once

#include "platform/FileSystem.h"
#include "platform/LogSink.h"
#include "platform/UserDefaults.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace ovrik::linux_ {

// User defaults kept as one JSON object in a file of their own, outside the watched
// configuration folder. The file is read once, when the object is made. Changes take effect in
// memory at once and reach the disk from a thread of its own: changes that arrive close together
// or while a write runs are written together, whole, by an atomic replacement, so a crash leaves
// the old or the new file, never a torn one. A file that cannot be read as the expected shape (an
// object whose values nest at most kMaxDepth deep) is renamed aside, never overwritten, and the
// defaults start empty. Safe to use from any thread.
class JsonUserDefaults : public platform::UserDefaults {
public:
    // Reads a JSON document without recursion; nullopt (and a reason in `error`) when malformed.
    using Parse = std::function<std::optional<nlohmann::json>(std::string_view text, std::string* error)>;

    // Deepest nesting of a stored value below its key; the values kept here are flat.
    static constexpr int kMaxDepth = 16;
    // How long a write waits for more changes to join it.
    static constexpr std::chrono::milliseconds kSettle{100};

    // `path` empty: defaultPath(); `files` null: the real file system.
    JsonUserDefaults(Parse parse, std::shared_ptr<platform::LogSink> log, std::string path = {},
                     std::shared_ptr<platform::FileSystem> files = nullptr);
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

    // Returns once every change made before the call was written (or its write failed).
    void flush();

private:
    void load();
    void changed();
    void writeLoop();
    void log(platform::LogLevel level, const std::string& message) const;

    std::string path_;
    std::shared_ptr<platform::LogSink> log_;
    std::shared_ptr<platform::FileSystem> files_;
    Parse parse_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    nlohmann::json values_ = nlohmann::json::object();
    // A file we could neither read nor move aside is never written over.
    bool writable_ = true;
    uint64_t changes_ = 0;
    uint64_t writtenChanges_ = 0;
    bool flushing_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

} // namespace ovrik::linux_
