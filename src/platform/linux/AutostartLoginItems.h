#pragma once

#include "platform/LoginItems.h"

#include <string>

namespace ovrik::linux_ {

// Launch at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/ovrik.desktop
// (~/.config/autostart when unset). The entries we write carry a key of our own; an entry with
// that key, or one whose Exec is exactly this program's, is ours. One of ours that is hidden,
// switched off by the desktop or names another path is registered but not in effect, and a fresh
// registration rewrites it. Any other entry at that place was written by the user: it is never
// rewritten or removed, and reads as LoginItemStatus::userEntry.
class AutostartLoginItems : public platform::LoginItems {
public:
    // The key, in the main group, that marks an entry as written by this program.
    static constexpr const char* kOwnerKey = "X-Ovrik-Managed";

    // `programPath` empty: the running executable, from /proc/self/exe.
    explicit AutostartLoginItems(std::string programPath = {});

    // The program the entry is to start, given the running executable: the installed program
    // when `running` is a build's own binary (under `buildDir`) and that build has been installed
    // (an install records where, in `buildDir`/installed-program) and is still there; otherwise
    // `running` itself. So launch at login never points into a build folder that has an install.
    static std::string programToStart(const std::string& running, const std::string& buildDir);

    platform::LoginItemStatus status() const override;
    std::expected<void, std::string> registerItem() override;
    std::expected<void, std::string> unregisterItem() override;

    // Where the entry lives now (follows the environment); empty without a home folder.
    static std::string entryPath();
    // The Exec value that starts `path` with no arguments, quoted and escaped for a desktop file.
    static std::string execValue(const std::string& path);
    // The whole entry for `path`.
    static std::string entryContent(const std::string& path);

private:
    std::string programPath_;
};

} // namespace ovrik::linux_
