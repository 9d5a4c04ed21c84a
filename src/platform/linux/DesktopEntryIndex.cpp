/*
 * Keeps a map from desktop-file id to installed application, built from the .desktop files found
 * recursively in the configured folders. Each public lookup locks the mutex and calls
 * refreshIfChanged, which rescans only when the inotify descriptor reports an event, has never
 * scanned, or cannot watch; it watches first and then scans. parseEntry reads the [Desktop Entry]
 * group, picks the best localized Name and turns Exec into an argument list with splitExec, which
 * never involves a shell. forWindowClass matches a window's class and instance against the entries
 * through rules tried in a fixed order.
 */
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

// Used both to pick files while scanning and to strip the suffix when deriving the id.
constexpr std::string_view kSuffix = ".desktop";

// Anything that can add, drop or change an entry below a watched folder.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// For a folder that does not exist yet: its nearest existing parent, for its creation.
constexpr uint32_t kAncestorEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Trims only spaces and tabs, so keys and values lose blanks at both ends; a value can keep one
// only by writing it as \s.
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string asciiLower(std::string s) {
    // The cast through unsigned char keeps bytes above 127 from reaching tolower as negative
    // values.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The localized keys to try for a locale, most specific first, ending with the plain key.
std::vector<std::string> localeSuffixes(const std::string& locale) {
    // Example: "de_AT.UTF-8@euro" gives modifier "euro", then drops ".UTF-8", then country "AT"
    // and lang "de". The result is de_AT@euro, de_AT, de@euro, de and "".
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
    // An empty, C or POSIX locale has no translations, so only the plain key is tried.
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
    // The data home comes first, so its entries win over the same id in the data dirs: scan skips
    // ids it has already stored.
    std::vector<std::string> dirs{xdg.dataHome + "/applications"};
    for (const auto& d : xdg.dataDirs)
        dirs.push_back(d + "/applications");
    return dirs;
}

std::string DesktopEntryIndex::defaultLocale() {
    // An empty variable counts as unset; with none set the result is empty, which localeSuffixes
    // turns into the plain key only.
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
        if (c != '\\') {
            out += c;
            continue;
        }
        // A lone backslash at the very end is dropped.
        if (i + 1 == value.size())
            break; // escapes nothing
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
            // Skipping the ++i leaves the next character to be read normally, so "\q" gives a
            // backslash followed by q.
            continue; // not an escape: the backslash stands for itself
        }
        // Steps over the escaped character.
        ++i;
    }
    return out;
}

namespace {

// One word of a command line, whatever it holds: in single quotes, each single quote in it
// written '\''.
std::string quotedWord(std::string_view text) {
    // Example: it's becomes 'it'\''s'. The quote is closed, an escaped quote follows, the quote is
    // reopened, and splitExec keeps all of it as one word.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string withFieldCodes(std::string_view exec, const DesktopEntryIndex::ExecFields& fields) {
    std::string out;
    out.reserve(exec.size());
    for (size_t i = 0; i < exec.size(); ++i) {
        // A '%' at the very end is copied literally.
        if (exec[i] != '%' || i + 1 == exec.size()) {
            out += exec[i];
            continue;
        }
        // A field whose value is empty drops its code entirely, so no empty argument appears.
        // "--icon" stays outside the quotes so the splitter makes it a separate word.
        switch (exec[++i]) {
        case '%':
            out += '%';
            break;
        case 'c':
            if (!fields.name.empty())
                out += quotedWord(fields.name);
            break;
        case 'k':
            if (!fields.location.empty())
                out += quotedWord(fields.location);
            break;
        case 'i':
            if (!fields.icon.empty())
                out += "--icon " + quotedWord(fields.icon);
            break;
        default:
            break; // files and addresses are never handed over; the other codes stand for nothing
        }
    }
    return out;
}

// A word as split, quotes and backslashes still in it, as it stands for itself.
std::string unquotedWord(std::string_view word) {
    // These are the only characters a backslash escapes inside double quotes; before any other
    // character the backslash is kept, so "a\b" gives a\b.
    constexpr std::string_view escapedInDoubleQuotes = "\"\\`$\n";
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '\\') {
            // A backslash and a line break are a line continued: both go.
            if (++i < word.size() && word[i] != '\n')
                out += word[i];
        } else if (c == '\'') {
            // Inside single quotes every character is literal up to the closing quote.
            while (++i < word.size() && word[i] != '\'')
                out += word[i];
        } else if (c == '"') {
            while (++i < word.size() && word[i] != '"') {
                if (word[i] == '\\' && i + 1 < word.size() &&
                    escapedInDoubleQuotes.find(word[i + 1]) != std::string_view::npos)
                    ++i;
                out += word[i];
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::string shown(std::string_view text) {
    // Wraps text in curly quotes for the error messages.
    return "\u201c" + std::string(text) + "\u201d";
}

} // namespace

std::expected<std::vector<std::string>, std::string> DesktopEntryIndex::splitExec(std::string_view exec,
                                                                                  const ExecFields& fields) {
    // Field codes are replaced before splitting. Their values arrive wrapped in single quotes, so
    // a ; or | in a name or path lands inside quotes and is not rejected.
    const std::string line = withFieldCodes(exec, fields);
    std::vector<std::string> words;
    std::optional<std::string> word;
    // word is optional so that '' still yields an empty argument, while runs of blanks yield none.
    auto finish = [&] {
        if (word)
            words.push_back(unquotedWord(*word));
        word.reset();
    };
    // Outside quotes: 0. Within them: the quote. '\\': the character after a backslash. '#': a
    // comment, up to the end of its line.
    char within = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (within == '#') {
            if (c == '\n')
                within = 0;
            continue;
        }
        // Both the backslash and the escaped character stay in the word; unquotedWord removes the
        // quoting later.
        if (within == '\\') {
            *word += c;
            within = 0;
            continue;
        }
        // Inside double quotes a backslash takes the next character along, so \" does not close
        // the quote. Inside single quotes a backslash has no effect.
        if (within != 0) {
            *word += c;
            if (c == within)
                within = 0;
            else if (within == '"' && c == '\\' && i + 1 < line.size())
                *word += line[++i];
            continue;
        }
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
            finish();
            continue;
        case ';':
        case '|':
        case '&':
        case '<':
        case '>':
        case '`':
            return std::unexpected(shown(std::string_view(&c, 1)) +
                                   " outside quotes, which only a shell understands");
        case '$':
            // A lone $ is kept as written, so $HOME reaches the program unexpanded; only $( is
            // refused.
            if (i + 1 < line.size() && line[i + 1] == '(')
                return std::unexpected(shown("$(") + " outside quotes, which only a shell understands");
            break;
        case '#':
            // A comment starts a word, after a space or a line break (a tab does not end a word
            // for this, as GLib has it).
            if (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\n') {
                within = '#';
                continue;
            }
            break;
        case '\'':
        case '"':
        case '\\':
            // The quote or backslash itself is appended below, so unquotedWord sees the full
            // quoting.
            within = c;
            break;
        default:
            break;
        }
        if (!word)
            word.emplace();
        *word += c;
    }
    // A quote or backslash still open at the end of the line means the text cannot be split into
    // words.
    if (within == '\'' || within == '"')
        return std::unexpected("a quote that is never closed");
    if (within == '\\')
        return std::unexpected("a backslash at its end that escapes nothing");
    // Flushes the last word, which has no trailing blank.
    finish();
    return words;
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
        // The last line may lack a newline, and then the whole rest of the text is that line.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Lines ending in CRLF lose the CR.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view trimmed = trimSpaces(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        if (trimmed.front() == '[') {
            // The header must match exactly after trimming; any other group header turns
            // collection off until [Desktop Entry] appears again.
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
    // Values are stored raw and unescaped only when read, once per read.
    auto get = [&](std::string_view key) -> std::optional<std::string> {
        auto it = keys.find(key);
        if (it == keys.end())
            return std::nullopt;
        return unescapeValue(it->second);
    };
    // A missing Type compares unequal too, so the entry is rejected.
    if (get("Type") != "Application")
        return std::nullopt;

    InstalledApplication app;
    // Example: with locale "de_AT.UTF-8" it tries Name[de_AT], Name[de], then Name. An empty
    // translation falls through to the next key.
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
    // A value starting with '/' is taken as a file path; any other value is a theme icon name.
    if (auto icon = get("Icon"); icon && !icon->empty()) {
        if (icon->front() == '/')
            app.icon.filePath = *icon;
        else
            app.icon.themeName = *icon;
    }
    if (auto exec = get("Exec")) {
        // %c gets the translated name chosen above. A failed split keeps the entry and records the
        // reason in execProblem instead of dropping the application.
        auto split = splitExec(*exec, {app.name, location, get("Icon").value_or("")});
        if (split)
            app.exec = std::move(*split);
        else
            app.execProblem = split.error();
    }
    app.workingDirectory = get("Path").value_or("");
    // Only the exact text "true" counts; "True" or "1" read as false.
    app.terminal = get("Terminal") == "true";
    app.startupWMClass = get("StartupWMClass").value_or("");
    app.noDisplay = get("NoDisplay") == "true";
    app.hidden = get("Hidden") == "true";
    return app;
}

bool DesktopEntryIndex::changedSinceScan() const {
    // Without a usable watch this always reports a change, so every lookup rescans rather than
    // serve stale data.
    if (!scanned_ || !watching_)
        return true;
    std::array<char, 4096> buffer;
    bool changed = false;
    for (;;) {
        // The descriptor is non-blocking, so this drains every pending event. Their contents are
        // ignored: any event at all means something changed.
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

// Each call opens a fresh inotify descriptor and closes the old one, dropping watches on folders
// that may be gone. Every existing folder and each of its subfolders is watched, because inotify
// does not see into subfolders. Any watch that cannot be added clears watching_, which makes
// changedSinceScan always report a change.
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
        // Example: if .../share/applications is missing but .../share exists, .../share is watched
        // for the folder's creation. The climb stops at the root.
        while (!parent.empty() && !fs::is_directory(parent, ec) && parent != parent.root_path())
            parent = parent.parent_path();
        if (!parent.empty())
            watch(parent, kAncestorEvents);
    }
}

void DesktopEntryIndex::scan() const {
    // Entries are rebuilt from scratch, so removed files disappear.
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
        // Sorting makes the result independent of directory order: of two files in one folder that
        // map to the same id, the one sorting first wins.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            // The id of applications/vendor/app.desktop is vendor-app.
            // Lexically: an entry that is a link to a file elsewhere keeps the id of its own name.
            std::string id = file.lexically_relative(dir).string();
            // A file named exactly ".desktop" leaves no id.
            if (id.size() <= kSuffix.size())
                continue;
            id.resize(id.size() - kSuffix.size());
            std::replace(id.begin(), id.end(), '/', '-');
            if (entries_.contains(id))
                continue;
            // Checked again as it is opened: the entry may have become a pipe since it was listed.
            auto text = readRegularFile(file.string(), kMaxEntryBytes);
            // An unreadable file, or one that is not an application, does not claim its id. The
            // same id in a later folder can then still be used.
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
    // Set only after a scan, so the first lookup always scans.
    scanned_ = true;
}

std::optional<InstalledApplication> DesktopEntryIndex::application(const std::string& bundleId) const {
    // The lock covers the refresh, since refreshing changes the mutable index inside a const
    // method.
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
    // Results come in id order, since entries_ is a std::map.
    for (const auto& [id, app] : entries_)
        out.push_back(app);
    return out;
}

std::optional<InstalledApplication> DesktopEntryIndex::forWindowClass(const std::string& wmClass,
                                                                      const std::string& wmInstance) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    const std::string lowerClass = asciiLower(wmClass), lowerInstance = asciiLower(wmInstance);
    // An empty value never matches, so an entry without StartupWMClass cannot match an empty class
    // or instance.
    auto equal = [](const std::string& a, const std::string& b) { return !a.empty() && a == b; };
    using Rule = std::function<bool(const InstalledApplication&)>;
    // Each rule is tried against every entry before the next rule, so a StartupWMClass match on
    // one entry beats an id match on another. Within one rule, the smallest id wins. Example:
    // class "Firefox" fails rules one to three against id "firefox", but matches rule four once
    // both are lowercased.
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
