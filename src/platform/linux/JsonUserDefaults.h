#pragma once

#include "platform/UserDefaults.h"

#include <mutex>

namespace ovrik::linux_ {

// User defaults kept as one JSON object in a file of their own, outside the watched
// configuration folder. The file is read once; every change rewrites it whole by an atomic
// replacement, so a crash leaves the old or the new file, never a torn one. A file that cannot
// be read as a JSON object reads as empty and is left as it is until the next change.
// Safe to use from any thread.
class JsonUserDefaults : public platform::UserDefaults {
public:
    // `path` empty: defaultPath().
    explicit JsonUserDefaults(std::string path = {});

    // $XDG_STATE_HOME/ovrik/defaults.json, with the state home defaulting to ~/.local/state.
    static std::string defaultPath();

    const std::string& path() const { return path_; }

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void setValue(const std::string& key, const nlohmann::json& value) override;
    void remove(const std::string& key) override;

private:
    void load();
    bool store() const;

    std::string path_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
};

} // namespace ovrik::linux_
