/*
 * Manages launch at login as a single XDG autostart desktop file whose location follows the
 * environment. status() reads that file and sorts it into not registered, the user's own, in
 * effect, or present but not in effect. registerItem() and unregisterItem() each call status()
 * first and stop on a user's entry, so a hand-written file is never touched. execValue() produces
 * the Exec text both when the entry is written and when an existing entry is compared with this
 * program, so the two always agree byte for byte.
 */
#include "platform/linux/AutostartLoginItems.h"
#include "platform/linux/XdgDirectories.h"

#include "platform/linux/PosixFileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ovrik::linux_ {

namespace fs = std::filesystem;
using platform::LoginItemStatus;

namespace {

// Strips spaces and tabs from the front, and spaces, tabs and carriage returns from the back, so "
// Exec=x\r" gives "Exec=x"; a line of only blanks gives "".
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

// If the link cannot be read, programPath_ stays empty: status() then reports notFound for an
// entry of ours, and registerItem() refuses.
AutostartLoginItems::AutostartLoginItems(std::string programPath) : programPath_(std::move(programPath)) {
    if (programPath_.empty()) {
        std::error_code ec;
        auto exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec)
            programPath_ = exe.string();
    }
}

// Example: running "/home/u/b/ovrik" with buildDir "/home/u/b" reads
// "/home/u/b/installed-program"; if its first line is "/usr/local/bin/ovrik", that path is
// returned.
std::string AutostartLoginItems::programToStart(const std::string& running, const std::string& buildDir) {
    if (buildDir.empty())
        return running;
    // The running program's path has its links resolved; the build folder is as it was configured,
    // perhaps through a link.
    std::error_code ec;
    const std::string resolved = fs::weakly_canonical(buildDir, ec).string();
    // The trailing "/" keeps a sibling such as "/home/u/b2/ovrik" from matching "/home/u/b"; when
    // canonicalising fails, only the literal prefix is tested.
    if (!running.starts_with(buildDir + "/") && (ec || !running.starts_with(resolved + "/")))
        return running;
    // Only the first line is used; a missing record, a relative path, a file that cannot be
    // executed, or a directory all fall back to `running`.
    std::ifstream record(buildDir + "/installed-program");
    std::string installed;
    if (!std::getline(record, installed) || !installed.starts_with('/') ||
        ::access(installed.c_str(), X_OK) != 0 || fs::is_directory(installed))
        return running;
    return installed;
}

std::string AutostartLoginItems::entryPath() {
    const std::string config = XdgDirectories::current().configHome;
    if (config.empty())
        return "";
    return config + "/autostart/ovrik.desktop";
}

// Example: "/opt/$d" first becomes "/opt/\$d" in double quotes; the second pass doubles that
// backslash, giving "/opt/\\$d" in quotes. "a%b" becomes "a%%b" in quotes.
std::string AutostartLoginItems::execValue(const std::string& path) {
    // Quote the whole argument, escaping what stays special inside double quotes; then double
    // every percent sign, which would otherwise start a field code; then apply the escapes of a
    // string value, which a reader undoes before it unquotes.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    // This pass also doubles the backslashes added above, so a reader that undoes the string
    // escapes first gets back exactly the quoted form.
    for (char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

// The owner key makes the file count as ours even after the program moves and Exec no longer
// matches.
std::string AutostartLoginItems::entryContent(const std::string& path) {
    return "[Desktop Entry]\nType=Application\nName=Ovrik\nExec=" + execValue(path) + "\n" + kOwnerKey +
           "=true\n";
}

LoginItemStatus AutostartLoginItems::status() const {
    const std::string path = entryPath();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec))
        return LoginItemStatus::notRegistered;
    // The file exists but cannot be opened; it counts as the user's, so it is neither rewritten
    // nor removed.
    std::ifstream in(path);
    if (!in)
        return LoginItemStatus::userEntry;
    bool inMainGroup = false;
    bool marked = false;
    bool sameExec = false;
    bool switchedOff = false;
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        // A group header switches which keys count; keys under any other group, such as desktop
        // actions, are ignored.
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        // A repeated Exec or owner key overrides the earlier one, while either switch-off key
        // stays set once seen.
        if (key == "Exec")
            sameExec = !programPath_.empty() && value == execValue(programPath_);
        else if (key == kOwnerKey)
            marked = value == "true";
        else if (key == "Hidden" && value == "true")
            switchedOff = true;
        else if (key == "X-GNOME-Autostart-enabled" && value == "false")
            switchedOff = true;
    }
    // An entry without our mark is ours only when it starts exactly this program: one the user
    // wrote for anything else is theirs to keep.
    if (!marked && !sameExec)
        return LoginItemStatus::userEntry;
    // The entry is marked as ours, but with no known program path it cannot be judged to point
    // here.
    if (programPath_.empty())
        return LoginItemStatus::notFound;
    // An entry of ours that names another path, or is hidden or disabled, reads as
    // requiresApproval; registerItem() then rewrites it.
    return sameExec && !switchedOff ? LoginItemStatus::enabled : LoginItemStatus::requiresApproval;
}

std::expected<void, std::string> AutostartLoginItems::registerItem() {
    if (programPath_.empty())
        return std::unexpected(std::string("the program's own location is unknown"));
    const std::string path = entryPath();
    if (path.empty())
        return std::unexpected(std::string("no home folder to hold the autostart entry"));
    if (status() == LoginItemStatus::userEntry)
        return std::unexpected("the autostart entry " + path + " was written by hand; it is left as it is");
    const fs::path target(path);
    PosixFileSystem files;
    platform::IoError error;
    // Creates the autostart folder when it is missing.
    if (!files.createDirectories(target.parent_path().string(), &error))
        return std::unexpected("cannot create " + target.parent_path().string() + ": " + error.message);
    // Synced and renamed over the old entry, so neither a reader nor a crash sees half an entry.
    if (!files.writeAtomically(path, entryContent(programPath_), &error))
        return std::unexpected("cannot replace " + path + ": " + error.message);
    return {};
}

std::expected<void, std::string> AutostartLoginItems::unregisterItem() {
    const std::string path = entryPath();
    // Without a config folder there is nothing to remove, and that counts as success.
    if (path.empty())
        return {};
    if (status() == LoginItemStatus::userEntry)
        return std::unexpected("the autostart entry " + path + " was written by hand; it is left as it is");
    std::error_code ec;
    // A missing file is not an error for fs::remove, so unregistering twice succeeds.
    fs::remove(path, ec);
    if (ec)
        return std::unexpected("cannot remove " + path + ": " + ec.message());
    return {};
}

} // namespace ovrik::linux_
