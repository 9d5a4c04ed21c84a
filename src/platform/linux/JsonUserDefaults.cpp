#include "platform/linux/JsonUserDefaults.h"

#include "platform/linux/PosixFileSystem.h"

#include <cstdlib>
#include <filesystem>

namespace ovrik::linux_ {

JsonUserDefaults::JsonUserDefaults(std::string path) : path_(path.empty() ? defaultPath() : std::move(path)) {
    load();
}

std::string JsonUserDefaults::defaultPath() {
    std::string base;
    // Relative values are invalid and ignored, as for every XDG base folder.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        base = state;
    else
        base = PosixFileSystem().homeDirectory() + "/.local/state";
    return base + "/ovrik/defaults.json";
}

void JsonUserDefaults::load() {
    auto text = PosixFileSystem().read(path_);
    if (!text) return;
    auto parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) values_ = std::move(parsed);
}

// Replaced whole by a rename, so a crash leaves the old or the new file, never a torn one.
bool JsonUserDefaults::store() const {
    PosixFileSystem files;
    return files.createDirectories(std::filesystem::path(path_).parent_path().string()) &&
           files.writeAtomically(
               path_, values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::optional<nlohmann::json> JsonUserDefaults::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void JsonUserDefaults::setValue(const std::string& key, const nlohmann::json& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
    store();
}

void JsonUserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0) return;
    store();
}

} // namespace ovrik::linux_
