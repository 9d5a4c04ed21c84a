/*
 * Works out the freedesktop base folders from an environment given as a function. resolve() can be
 * fed any set of variables, and current() feeds it this process's variables and the account's home
 * folder. A non-empty HOME wins over the account's home. Each XDG variable counts only when it is
 * absolute, with its trailing slashes cut. Otherwise its folder is built from the home, or is left
 * empty when there is no home.
 */
#include "platform/linux/XdgDirectories.h"

#include "platform/linux/PosixFileSystem.h"

#include <cstdlib>
#include <string_view>

namespace ovrik::linux_ {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    // size() > 1 keeps a lone root: "/a//" becomes "/a", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

} // namespace

XdgDirectories XdgDirectories::resolve(const Environment& environment, const std::string& accountHome) {
    auto absolute = [&](const char* name) -> std::optional<std::string> {
        const char* value = environment(name);
        if (value && isAbsolute(value))
            return withoutTrailingSlashes(value);
        return std::nullopt;
    };
    XdgDirectories out;
    const char* home = environment("HOME");
    // An empty HOME counts as unset, and the account's home is used.
    out.home = withoutTrailingSlashes(home && *home ? std::string(home) : accountHome);
    auto underHome = [&](const char* name, const char* relative) {
        if (auto value = absolute(name))
            return *value;
        if (out.home.empty())
            return std::string();
        // A home of "/" adds nothing, so the result is "/.config", not "//.config".
        return (out.home == "/" ? std::string() : out.home) + relative;
    };
    out.configHome = underHome("XDG_CONFIG_HOME", "/.config");
    out.stateHome = underHome("XDG_STATE_HOME", "/.local/state");
    out.dataHome = underHome("XDG_DATA_HOME", "/.local/share");
    out.cacheHome = underHome("XDG_CACHE_HOME", "/.cache");
    if (const char* dirs = environment("XDG_DATA_DIRS")) {
        std::string_view list(dirs);
        while (!list.empty()) {
            const auto colon = list.find(':');
            const auto item = list.substr(0, colon);
            if (isAbsolute(item))
                out.dataDirs.push_back(withoutTrailingSlashes(std::string(item)));
            // With no colon left, the rest was the last item. Empty items, as in "/a::/b", fail
            // isAbsolute and are skipped.
            list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        }
    }
    // This also applies when every entry was empty or relative, not only when the variable is
    // unset.
    if (out.dataDirs.empty())
        out.dataDirs = {"/usr/local/share", "/usr/share"};
    out.runtimeDir = absolute("XDG_RUNTIME_DIR");
    return out;
}

XdgDirectories XdgDirectories::current() {
    return resolve([](const char* name) { return std::getenv(name); }, PosixFileSystem().homeDirectory());
}

} // namespace ovrik::linux_
