#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ovrik::linux_ {

// The base folders of the freedesktop rules. A variable that is unset, empty or not an absolute
// path is ignored and the folder falls back to its place under the home folder; with no home
// folder either, that folder is empty. No path ends in a slash.
struct XdgDirectories {
    std::string home;       // HOME, else the account's home folder; empty when neither names one
    std::string configHome; // XDG_CONFIG_HOME, else home/.config
    std::string stateHome;  // XDG_STATE_HOME, else home/.local/state
    std::string dataHome;   // XDG_DATA_HOME, else home/.local/share
    std::string cacheHome;  // XDG_CACHE_HOME, else home/.cache
    // The absolute entries of XDG_DATA_DIRS, else /usr/local/share and /usr/share.
    std::vector<std::string> dataDirs;
    // XDG_RUNTIME_DIR; it has no fallback.
    std::optional<std::string> runtimeDir;

    // A variable's value, or null when it is unset.
    using Environment = std::function<const char*(const char* name)>;
    // `accountHome`: the home folder the account database names, for when HOME says nothing.
    static XdgDirectories resolve(const Environment& environment, const std::string& accountHome);
    // This process's environment and account.
    static XdgDirectories current();
};

} // namespace ovrik::linux_
