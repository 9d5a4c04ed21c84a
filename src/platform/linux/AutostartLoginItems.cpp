#include "platform/linux/AutostartLoginItems.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ovrik::linux_ {

namespace fs = std::filesystem;
using platform::LoginItemStatus;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

AutostartLoginItems::AutostartLoginItems(std::string programPath) : programPath_(std::move(programPath)) {
    if (programPath_.empty()) {
        std::error_code ec;
        auto exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec)
            programPath_ = exe.string();
    }
}

std::string AutostartLoginItems::entryPath() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') {
        const std::string home = env("HOME");
        if (home.empty())
            return "";
        config = home + "/.config";
    }
    return config + "/autostart/ovrik.desktop";
}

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

std::string AutostartLoginItems::entryContent(const std::string& path) {
    return "[Desktop Entry]\nType=Application\nName=Ovrik\nExec=" + execValue(path) + "\n";
}

LoginItemStatus AutostartLoginItems::status() const {
    const std::string path = entryPath();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec))
        return LoginItemStatus::notRegistered;
    if (programPath_.empty())
        return LoginItemStatus::notFound;
    std::ifstream in(path);
    if (!in)
        return LoginItemStatus::requiresApproval;
    bool inMainGroup = false;
    bool ours = false;
    bool switchedOff = false;
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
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
        if (key == "Exec")
            ours = value == execValue(programPath_);
        else if (key == "Hidden" && value == "true")
            switchedOff = true;
        else if (key == "X-GNOME-Autostart-enabled" && value == "false")
            switchedOff = true;
    }
    return ours && !switchedOff ? LoginItemStatus::enabled : LoginItemStatus::requiresApproval;
}

std::expected<void, std::string> AutostartLoginItems::registerItem() {
    if (programPath_.empty())
        return std::unexpected(std::string("the program's own location is unknown"));
    const std::string path = entryPath();
    if (path.empty())
        return std::unexpected(std::string("no home folder to hold the autostart entry"));
    const fs::path target(path);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec)
        return std::unexpected("cannot create " + target.parent_path().string() + ": " + ec.message());
    // Written beside the entry and renamed over it, so a reader never sees half an entry.
    const fs::path temp = target.parent_path() / (".ovrik.desktop." + std::to_string(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << entryContent(programPath_);
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return std::unexpected("cannot write " + temp.string());
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return std::unexpected("cannot replace " + path + ": " + ec.message());
    }
    return {};
}

std::expected<void, std::string> AutostartLoginItems::unregisterItem() {
    const std::string path = entryPath();
    if (path.empty())
        return {};
    std::error_code ec;
    fs::remove(path, ec);
    if (ec)
        return std::unexpected("cannot remove " + path + ": " + ec.message());
    return {};
}

} // namespace ovrik::linux_
