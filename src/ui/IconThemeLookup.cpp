/*
 * Resolves an icon name to a file path in the freedesktop order. IconFolders::of sorts the base
 * folders into user theme folders, system theme folders and loose folders. An IconThemeLookup
 * parses each theme's index.theme once, on first use, into size directories and parents, and
 * caches the result (null included) under a mutex. find cleans the name, then walks the requested
 * themes, their Inherits chains and hicolor with one shared visited list, then the loose folders.
 * It checks only that a file exists.
 */
#include "ui/IconThemeLookup.h"

#include "core/support/Log.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace ovrik {

namespace {

// What a theme's index may list before the rest is no theme's: hicolor lists 650 folders.
constexpr std::size_t kMaxDirectories = 4096;
// Themes followed through Inherits from one theme named, hicolor included.
constexpr std::size_t kMaxThemes = 16;
// Longer than any file name allows.
constexpr std::size_t kMaxNameBytes = 255;

// The order matters twice. iconName strips the first of these that ends the name, and inTheme and
// loose try them in this order, so a PNG wins over an SVG of the same name in the same folder.
constexpr const char* kExtensions[] = {".png", ".svg", ".xpm"};

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Inside (or at) `folder`: the path itself or one under it.
bool within(const std::string& path, const std::string& folder) {
    // An empty folder contains nothing; without this check, folder.back() below would be undefined
    // behaviour.
    if (folder.empty())
        return false;
    // The added slash keeps siblings apart: "/home/u/.icons" is within "/home/u", but
    // "/home/user2" is not.
    return path == folder || startsWith(path, folder.back() == '/' ? folder : folder + "/");
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Splits on commas, trims each item and drops empty ones: " a, ,b " gives {"a", "b"}.
std::vector<std::string> list(std::string_view value) {
    std::vector<std::string> out;
    while (!value.empty()) {
        const auto comma = value.find(',');
        const auto item = trim(value.substr(0, comma));
        if (!item.empty())
            out.emplace_back(item);
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return out;
}

std::optional<int> number(std::string_view value) {
    value = trim(value);
    int out = 0;
    // The whole value parses or nothing does. " 48 " gives 48, while "48px", an empty value or a
    // number outside int range gives nullopt, and callers then use their defaults.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out);
    if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return out;
}

// A theme's name is a folder's name: nothing that leads elsewhere.
bool isFolderName(const std::string& name) {
    // Rejects anything that could leave the theme folder when joined as root/name: a slash, "." or
    // "..", or an embedded NUL.
    return !name.empty() && name.size() <= kMaxNameBytes && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// A theme's folder: relative, going nowhere above the theme.
bool isInnerPath(const std::string& path) {
    // Length is capped at four name lengths. Then each slash-separated part must be a real name:
    // "48x48/apps" passes, while "a//b", "./x" and "../x" fail.
    if (path.empty() || path.front() == '/' || path.size() > 4 * kMaxNameBytes)
        return false;
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const auto part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

// The keys of an index.theme, by section; later duplicates ignored, as the desktop's readers do.
using Sections = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

// Blank and # lines are skipped, and a header opens a section, or reopens one and merges into it.
// Key=value lines are trimmed on both sides. Keys before any header are dropped. So are keys after
// a header with no closing bracket, until the next good header.
Sections parseIndex(std::string_view text) {
    Sections sections;
    std::map<std::string, std::string>* current = nullptr;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            current =
                close == std::string_view::npos ? nullptr : &sections[std::string(line.substr(1, close - 1))];
            continue;
        }
        const auto equals = line.find('=');
        if (!current || equals == std::string_view::npos)
            continue;
        current->try_emplace(std::string(trim(line.substr(0, equals))),
                             std::string(trim(line.substr(equals + 1))));
    }
    return sections;
}

} // namespace

// Example: home /home/u, dataHome /home/u/.local/share and dataDirs {/usr/local/share,
// /usr/share}. This gives userThemes {/home/u/.local/share/icons, /home/u/.icons}, systemThemes
// {/usr/local/share/icons, /usr/share/icons} and loose {/usr/local/share/pixmaps,
// /usr/share/pixmaps}.
IconFolders IconFolders::of(const std::string& home, const std::string& dataHome,
                            const std::vector<std::string>& dataDirs) {
    IconFolders out;
    // Each folder is kept once, at its first position, so a data folder listed twice, or
    // /usr/share listed explicitly, is searched once.
    auto add = [](std::vector<std::string>& to, const std::string& folder) {
        if (std::find(to.begin(), to.end(), folder) == to.end())
            to.push_back(folder);
    };
    if (!dataHome.empty())
        add(out.userThemes, dataHome + "/icons");
    if (!home.empty())
        add(out.userThemes, home + "/.icons");
    for (const std::string& dir : dataDirs) {
        if (dir.empty() || dir.front() != '/')
            continue;
        // A data folder in the home folder is the user's as much as ~/.local/share is.
        const bool users = within(dir, home) || within(dir, dataHome);
        add(users ? out.userThemes : out.systemThemes, dir + "/icons");
        // A user-owned data folder adds no pixmaps folder, so loose holds system folders only.
        if (!users)
            add(out.loose, dir + "/pixmaps");
    }
    // Where packages put loose icons, whatever the data folders say.
    add(out.systemThemes, "/usr/share/icons");
    add(out.loose, "/usr/share/pixmaps");
    return out;
}

IconFolders IconFolders::systemOnly() const {
    return {{}, systemThemes, loose};
}

std::vector<std::string> IconFolders::themeFolders() const {
    // User theme folders come first, so a theme index or icon in them shadows a system copy with
    // the same name.
    std::vector<std::string> out = userThemes;
    out.insert(out.end(), systemThemes.begin(), systemThemes.end());
    return out;
}

IconThemeLookup::IconThemeLookup(std::shared_ptr<const platform::FileSystem> files, IconFolders folders)
    : files_(std::move(files)), folders_(std::move(folders)) {}

// "firefox.png" becomes "firefox", while "mini.xterm" stays as it is. ".png" is kept, since it is
// no longer than the extension. "..png" is stripped to "." and then rejected. Only one extension
// goes: "a.png.svg" becomes "a.png".
std::optional<std::string> IconThemeLookup::iconName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes || name.find('/') != std::string::npos)
        return std::nullopt;
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return std::nullopt;
    std::string out = name;
    for (const char* extension : kExtensions) {
        const std::string_view ext(extension);
        if (out.size() > ext.size() && out.compare(out.size() - ext.size(), ext.size(), ext) == 0) {
            out.resize(out.size() - ext.size());
            break;
        }
    }
    if (out == "." || out == "..")
        return std::nullopt;
    return out;
}

// The lock is held across load, so concurrent first requests read a theme's index once. A null
// result is cached too, so a theme without a readable index is not tried again for this lookup's
// lifetime.
std::shared_ptr<const IconThemeLookup::Theme> IconThemeLookup::theme(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = themes_.find(name);
    if (it == themes_.end())
        it = themes_.emplace(name, load(name)).first;
    return it->second;
}

std::shared_ptr<const IconThemeLookup::Theme> IconThemeLookup::load(const std::string& name) const {
    if (!files_ || !isFolderName(name))
        return nullptr;
    const auto roots = folders_.themeFolders();
    // The theme's index is the first one that can be read; its folders are looked for in every
    // theme folder.
    std::optional<std::string> text;
    for (const std::string& root : roots) {
        const std::string path = root + "/" + name + "/index.theme";
        platform::IoError error;
        text = files_->readAtMost(path, kMaxIndexBytes, &error);
        if (text)
            break;
        // A root without the theme is skipped silently; any other failure is logged and the next
        // root is tried.
        if (error.code == ENOENT || error.code == ENOTDIR)
            continue;
        const std::string why = error.code == EINVAL   ? "not a regular file"
                                : error.code == EISDIR ? "a folder"
                                : error.code == EFBIG
                                    ? "larger than " + std::to_string(kMaxIndexBytes) + " bytes"
                                    : (error.message.empty() ? "cannot be read" : error.message);
        Log::app.error("cannot read the icon theme index %{public}s: %{public}s; passing it over", path, why);
    }
    if (!text)
        return nullptr;
    const Sections sections = parseIndex(*text);
    const auto head = sections.find("Icon Theme");
    if (head == sections.end())
        return nullptr;
    auto theme = std::make_shared<Theme>();
    auto value = [](const std::map<std::string, std::string>& keys, const char* key) -> std::string_view {
        auto it = keys.find(key);
        return it == keys.end() ? std::string_view() : std::string_view(it->second);
    };
    for (std::string& parent : list(value(head->second, "Inherits")))
        if (isFolderName(parent))
            theme->parents.push_back(std::move(parent));
    std::vector<std::string> listed = list(value(head->second, "Directories"));
    for (std::string& scaled : list(value(head->second, "ScaledDirectories")))
        listed.push_back(std::move(scaled));
    // The cap applies after Directories and ScaledDirectories are joined, so scaled entries are
    // the first to be cut.
    if (listed.size() > kMaxDirectories)
        listed.resize(kMaxDirectories);
    for (const std::string& path : listed) {
        const auto section = sections.find(path);
        if (section == sections.end() || !isInnerPath(path))
            continue;
        const auto& keys = section->second;
        Directory dir;
        dir.path = path;
        const auto size = number(value(keys, "Size"));
        if (!size || *size <= 0)
            continue;
        dir.size = *size;
        // Defaults: Scale is at least 1, MinSize and MaxSize default to Size, and Threshold
        // defaults to 2. Any Type other than Fixed or Scalable counts as threshold, so a bare Size
        // 48 matches 46 to 50.
        dir.scale = std::max(1, number(value(keys, "Scale")).value_or(1));
        dir.minSize = number(value(keys, "MinSize")).value_or(dir.size);
        dir.maxSize = number(value(keys, "MaxSize")).value_or(dir.size);
        dir.threshold = number(value(keys, "Threshold")).value_or(2);
        const auto type = value(keys, "Type");
        dir.type = type == "Fixed"      ? SizeType::fixed
                   : type == "Scalable" ? SizeType::scalable
                                        : SizeType::threshold;
        // Existence is checked once here, in every root. A directory created later is not seen by
        // this lookup, and a directory found in no root is dropped.
        for (const std::string& root : roots)
            if (files_->isDirectory(root + "/" + name + "/" + path))
                dir.roots.push_back(root);
        if (!dir.roots.empty())
            theme->directories.push_back(std::move(dir));
    }
    return theme;
}

std::optional<std::string> IconThemeLookup::inTheme(const std::string& icon, int size,
                                                    const std::string& name,
                                                    std::vector<std::string>& visited) const {
    // visited is shared across the whole find, so a theme reached twice, such as hicolor inherited
    // by a requested theme, is searched once. At most kMaxThemes names are entered, and names with
    // no theme count too.
    if (visited.size() >= kMaxThemes || std::find(visited.begin(), visited.end(), name) != visited.end())
        return std::nullopt;
    visited.push_back(name);
    const auto found = theme(name);
    if (!found)
        return std::nullopt;
    auto matches = [&](const Directory& d) {
        // Only unscaled directories can match exactly; scaled ones compete only as nearest
        // candidates.
        if (d.scale != 1)
            return false;
        switch (d.type) {
        case SizeType::fixed:
            return d.size == size;
        case SizeType::scalable:
            return d.minSize <= size && size <= d.maxSize;
        case SizeType::threshold:
            return d.size - d.threshold <= size && size <= d.size + d.threshold;
        }
        return false;
    };
    auto distance = [&](const Directory& d) {
        int low = d.size, high = d.size;
        if (d.type == SizeType::scalable) {
            low = d.minSize;
            high = d.maxSize;
        } else if (d.type == SizeType::threshold) {
            low = d.size - d.threshold;
            high = d.size + d.threshold;
        }
        low *= d.scale;
        high *= d.scale;
        // Distance is zero inside the range and otherwise the gap to the nearer end. Asking for 48
        // from Fixed 32 gives 16, from Scalable 64..256 gives 16, and from Fixed 32 at Scale 2
        // (64) also gives 16.
        return size < low ? low - size : size > high ? size - high : 0;
    };
    auto firstIn = [&](const Directory& d) -> std::optional<std::string> {
        for (const std::string& root : d.roots)
            for (const char* extension : kExtensions) {
                std::string path = root + "/" + name + "/" + d.path + "/" + icon + extension;
                if (files_->exists(path))
                    return path;
            }
        return std::nullopt;
    };
    // The first folder of the size asked for, else the one nearest to it.
    std::optional<std::string> nearest;
    int nearestDistance = INT_MAX;
    for (const Directory& d : found->directories) {
        if (matches(d)) {
            if (auto path = firstIn(d))
                return path;
        } else if (const int away = distance(d); away < nearestDistance) {
            if (auto path = firstIn(d)) {
                nearest = std::move(path);
                nearestDistance = away;
            }
        }
    }
    if (nearest)
        return nearest;
    // Parents are searched only when this theme has the icon at no size at all, so a near size
    // here beats an exact size in a parent.
    for (const std::string& parent : found->parents)
        if (auto path = inTheme(icon, size, parent, visited))
            return path;
    return std::nullopt;
}

std::optional<std::string> IconThemeLookup::loose(const std::string& icon) const {
    // Looks directly in each theme folder, user folders first, then in each loose folder, for
    // example /usr/share/pixmaps/name.png.
    std::vector<std::string> folders = folders_.themeFolders();
    folders.insert(folders.end(), folders_.loose.begin(), folders_.loose.end());
    for (const std::string& folder : folders)
        for (const char* extension : kExtensions) {
            std::string path = folder + "/" + icon + extension;
            if (files_->exists(path))
                return path;
        }
    return std::nullopt;
}

std::optional<std::string> IconThemeLookup::find(const std::string& name, int size,
                                                 const std::vector<std::string>& themes) const {
    const auto icon = iconName(name);
    if (!icon || !files_)
        return std::nullopt;
    std::vector<std::string> visited;
    for (const std::string& theme : themes)
        if (auto path = inTheme(*icon, size, theme, visited))
            return path;
    // hicolor comes after all requested themes and their parents. If one of them already inherited
    // it, visited makes this call return at once.
    if (auto path = inTheme(*icon, size, "hicolor", visited))
        return path;
    return loose(*icon);
}

} // namespace ovrik
