#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/RegularFile.h"
#include "platform/linux/XdgDirectories.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ovrik::linux_ {

using platform::InstalledApplication;

namespace {

constexpr std::string_view kSuffix = ".desktop";

// Anything that can add, drop or change an entry below a watched folder.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// For a folder that does not exist yet: its nearest existing parent, for its creation.
constexpr uint32_t kAncestorEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string asciiLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The localized keys to try for a locale, most specific first, ending with the plain key.
std::vector<std::string> localeSuffixes(const std::string& locale) {
    std::string lang, country, modifier;
    std::string rest = locale;
    if (auto at = rest.find('@'); at != std::string::npos) {
        modifier = rest.substr(at + 1);
        rest.resize(at);
    }
    if (auto dot = rest.find('.'); dot != std::string::npos)
        rest.resize(dot);
    if (auto underscore = rest.find('_'); underscore != std::string::npos) {
        country = rest.substr(underscore + 1);
        rest.resize(underscore);
    }
    lang = rest;
    std::vector<std::string> out;
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return {""};
    if (!country.empty() && !modifier.empty())
        out.push_back(lang + "_" + country + "@" + modifier);
    if (!country.empty())
        out.push_back(lang + "_" + country);
    if (!modifier.empty())
        out.push_back(lang + "@" + modifier);
    out.push_back(lang);
    out.push_back("");
    return out;
}

} // namespace

DesktopEntryIndex::DesktopEntryIndex() : DesktopEntryIndex(defaultApplicationDirs(), defaultLocale()) {}

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::string> applicationDirs, std::string locale)
    : dirs_(std::move(applicationDirs)), locale_(std::move(locale)) {}

DesktopEntryIndex::~DesktopEntryIndex() {
    if (inotify_ >= 0)
        ::close(inotify_);
}

std::vector<std::string> DesktopEntryIndex::defaultApplicationDirs() {
    const auto xdg = XdgDirectories::current();
    std::vector<std::string> dirs{xdg.dataHome + "/applications"};
    for (const auto& d : xdg.dataDirs)
        dirs.push_back(d + "/applications");
    return dirs;
}

std::string DesktopEntryIndex::defaultLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    return {};
}

std::string DesktopEntryIndex::unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (value[i + 1]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += c;
            continue; // not an escape: the backslash stands for itself
        }
        ++i;
    }
    return out;
}

std::vector<std::string> DesktopEntryIndex::splitExec(std::string_view exec, const ExecFields& fields) {
    std::vector<std::string> args;
    std::string current;
    bool started = false; // a quoted empty argument is still an argument
    bool quoted = false;
    auto finish = [&] {
        if (started)
            args.push_back(std::move(current));
        current.clear();
        started = false;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
            started = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            finish();
        } else if (c == '\\' && i + 1 < exec.size() &&
                   (!quoted || std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos)) {
            current += exec[++i];
            started = true;
        } else if (c == '%') {
            // Files and addresses are never handed over here, so their codes stand for nothing.
            const char code = i + 1 < exec.size() ? exec[i + 1] : '\0';
            if (code == '%') {
                current += '%';
                started = true;
            } else if ((code == 'c' && !fields.name.empty()) || (code == 'k' && !fields.location.empty())) {
                // One argument however many spaces it holds.
                current += code == 'c' ? fields.name : fields.location;
                started = true;
            } else if (code == 'i' && !fields.icon.empty() && !started && !quoted &&
                       (i + 2 >= exec.size() || exec[i + 2] == ' ' || exec[i + 2] == '\t' ||
                        exec[i + 2] == '\n')) {
                args.push_back("--icon");
                current = fields.icon;
                started = true;
            }
            ++i;
        } else {
            current += c;
            started = true;
        }
    }
    finish();
    return args;
}

std::string DesktopEntryIndex::execProblem(std::string_view exec) {
    constexpr std::string_view reserved = "'\\><~|&;$*?#`()";
    auto shown = [](char c) { return std::string("\u201c") + c + "\u201d"; };
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (!quoted) {
            if (c == '"')
                quoted = true;
            else if (reserved.find(c) != std::string_view::npos)
                return shown(c) + " outside quotes";
            continue;
        }
        if (c == '"') {
            quoted = false;
        } else if (c == '\\') {
            if (i + 1 == exec.size() ||
                std::string_view("\"`$\\").find(exec[i + 1]) == std::string_view::npos)
                return "a backslash within quotes that escapes nothing";
            ++i;
        } else if (c == '`' || c == '$') {
            return shown(c) + " within quotes without a backslash";
        }
    }
    if (quoted)
        return "a quote that is never closed";
    return {};
}

std::optional<InstalledApplication> DesktopEntryIndex::parseEntry(std::string_view text,
                                                                  const std::string& id,
                                                                  const std::string& location,
                                                                  const std::string& locale) {
    std::map<std::string, std::string, std::less<>> keys;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view trimmed = trimSpaces(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        if (trimmed.front() == '[') {
            inMainGroup = trimmed == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string key(trimSpaces(line.substr(0, eq)));
        // A space a value must keep at either end is written \s.
        std::string_view value = trimSpaces(line.substr(eq + 1));
        keys.emplace(std::move(key), std::string(value)); // the first of duplicate keys counts
    }
    if (!sawMainGroup)
        return std::nullopt;
    auto get = [&](std::string_view key) -> std::optional<std::string> {
        auto it = keys.find(key);
        if (it == keys.end())
            return std::nullopt;
        return unescapeValue(it->second);
    };
    if (get("Type") != "Application")
        return std::nullopt;

    InstalledApplication app;
    for (const auto& suffix : localeSuffixes(locale)) {
        if (auto name = get(suffix.empty() ? std::string("Name") : "Name[" + suffix + "]");
            name && !name->empty()) {
            app.name = *name;
            break;
        }
    }
    if (app.name.empty())
        return std::nullopt;
    app.bundleId = id;
    app.location = location;
    if (auto icon = get("Icon"); icon && !icon->empty()) {
        if (icon->front() == '/')
            app.icon.filePath = *icon;
        else
            app.icon.themeName = *icon;
    }
    if (auto exec = get("Exec")) {
        app.execProblem = execProblem(*exec);
        const std::string iconKey = get("Icon").value_or("");
        if (app.execProblem.empty())
            app.exec = splitExec(*exec, {app.name, location, iconKey});
    }
    app.workingDirectory = get("Path").value_or("");
    app.terminal = get("Terminal") == "true";
    app.startupWMClass = get("StartupWMClass").value_or("");
    app.noDisplay = get("NoDisplay") == "true";
    app.hidden = get("Hidden") == "true";
    return app;
}

bool DesktopEntryIndex::changedSinceScan() const {
    if (!scanned_ || !watching_)
        return true;
    std::array<char, 4096> buffer;
    bool changed = false;
    for (;;) {
        ssize_t n = ::read(inotify_, buffer.data(), buffer.size());
        if (n > 0) {
            changed = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN: drained. Anything else leaves the watch unusable, so look again next time.
        if (n < 0 && errno != EAGAIN)
            changed = true;
        return changed;
    }
}

void DesktopEntryIndex::watchFolders() const {
    if (inotify_ >= 0)
        ::close(inotify_);
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watching_ = inotify_ >= 0;
    if (!watching_)
        return;
    auto watch = [this](const fs::path& p, uint32_t mask) {
        if (inotify_add_watch(inotify_, p.c_str(), mask) < 0)
            watching_ = false;
    };
    for (const auto& dir : dirs_) {
        std::error_code ec;
        fs::path path(dir);
        if (fs::is_directory(path, ec)) {
            watch(path, kFolderEvents);
            for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
                 end;
                 !ec && it != end; it.increment(ec))
                if (it->is_directory(ec))
                    watch(it->path(), kFolderEvents);
            continue;
        }
        fs::path parent = path.parent_path();
        while (!parent.empty() && !fs::is_directory(parent, ec) && parent != parent.root_path())
            parent = parent.parent_path();
        if (!parent.empty())
            watch(parent, kAncestorEvents);
    }
}

void DesktopEntryIndex::scan() const {
    entries_.clear();
    for (const auto& dir : dirs_) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            const auto& p = it->path();
            if (p.filename().string().ends_with(kSuffix) && it->is_regular_file(ec))
                files.push_back(p);
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            // The id of applications/vendor/app.desktop is vendor-app.
            // Lexically: an entry that is a link to a file elsewhere keeps the id of its own name.
            std::string id = file.lexically_relative(dir).string();
            if (id.size() <= kSuffix.size())
                continue;
            id.resize(id.size() - kSuffix.size());
            std::replace(id.begin(), id.end(), '/', '-');
            if (entries_.contains(id))
                continue;
            // Checked again as it is opened: the entry may have become a pipe since it was listed.
            auto text = readRegularFile(file.string(), kMaxEntryBytes);
            if (!text)
                continue;
            if (auto app = parseEntry(*text, id, file.string(), locale_))
                entries_.emplace(id, std::move(*app));
        }
    }
}

void DesktopEntryIndex::refreshIfChanged() const {
    if (!changedSinceScan())
        return;
    // Watch first, then read: a change during the scan is caught by the next lookup.
    watchFolders();
    scan();
    scanned_ = true;
}

std::optional<InstalledApplication> DesktopEntryIndex::application(const std::string& bundleId) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    auto it = entries_.find(bundleId);
    if (it == entries_.end())
        return std::nullopt;
    return it->second;
}

std::vector<InstalledApplication> DesktopEntryIndex::all() const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    std::vector<InstalledApplication> out;
    out.reserve(entries_.size());
    for (const auto& [id, app] : entries_)
        out.push_back(app);
    return out;
}

std::optional<InstalledApplication> DesktopEntryIndex::forWindowClass(const std::string& wmClass,
                                                                      const std::string& wmInstance) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    const std::string lowerClass = asciiLower(wmClass), lowerInstance = asciiLower(wmInstance);
    auto equal = [](const std::string& a, const std::string& b) { return !a.empty() && a == b; };
    using Rule = std::function<bool(const InstalledApplication&)>;
    const Rule rules[] = {
        [&](const InstalledApplication& a) { return equal(a.startupWMClass, wmClass); },
        [&](const InstalledApplication& a) { return equal(a.startupWMClass, wmInstance); },
        [&](const InstalledApplication& a) {
            return equal(a.bundleId, wmClass) || equal(a.bundleId, wmInstance);
        },
        [&](const InstalledApplication& a) {
            auto id = asciiLower(a.bundleId);
            return equal(id, lowerClass) || equal(id, lowerInstance);
        },
    };
    for (const auto& rule : rules)
        for (const auto& [id, app] : entries_)
            if (!app.hidden && rule(app))
                return app;
    return std::nullopt;
}

} // namespace ovrik::linux_
