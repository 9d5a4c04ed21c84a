#pragma once

#include "platform/FileSystem.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// Where icons are looked for, in the freedesktop order, split by whose the folders are.
struct IconFolders {
    // Folders holding icon themes (a theme is a folder of its own in one or more of them), first
    // found first. The user's: $XDG_DATA_HOME/icons, ~/.icons and data folders under the home
    // folder, where any program the user runs may put anything.
    std::vector<std::string> userThemes;
    // The system's: the "icons" folder of each other data folder, written by its packages.
    std::vector<std::string> systemThemes;
    // Folders of loose icons looked in when no theme has the name: each system data folder's
    // "pixmaps".
    std::vector<std::string> loose;

    // From the freedesktop base folders the composition root resolved.
    static IconFolders of(const std::string& home, const std::string& dataHome,
                          const std::vector<std::string>& dataDirs);
    // The same without the user's folders.
    IconFolders systemOnly() const;
    std::vector<std::string> themeFolders() const;
    bool operator==(const IconFolders&) const = default;
};

// The freedesktop icon theme lookup: which file shows an icon name at a size, in a theme, the
// themes it inherits, then hicolor, then the loose folders. Every index.theme is another
// program's file: it is read only through the file system's bounded read of a regular file, so
// one that is a pipe, a device or too large is passed over (and said once) for the theme's next
// folder. Themes are read once and kept. Safe from any thread; a lookup may wait on the disk, so
// over the user's folders it runs on a reading thread.
class IconThemeLookup {
public:
    // An index.theme larger than this is no theme's (hicolor's, among the largest, is 55 KB).
    static constexpr std::size_t kMaxIndexBytes = 1024 * 1024;

    IconThemeLookup(std::shared_ptr<const platform::FileSystem> files, IconFolders folders);

    // The name a desktop entry or a window gives, as a name to look up: GLib's tolerance of a
    // trailing ".png", ".svg" or ".xpm" is kept (names such as "mini.xterm" keep their dots);
    // nothing when it cannot be a name (empty, a path, "." or "..", a control character).
    static std::optional<std::string> iconName(const std::string& name);

    // The path of the file that best shows `name` at `size` pixels: from the first of `themes`
    // that has it (each followed by the themes it inherits), else hicolor, else a loose folder.
    // A file found is not read: it may still be no image.
    std::optional<std::string> find(const std::string& name, int size,
                                    const std::vector<std::string>& themes) const;

    const IconFolders& folders() const { return folders_; }

private:
    enum class SizeType { fixed, scalable, threshold };
    struct Directory {
        std::string path; // inside the theme's folder
        int size = 0;
        int scale = 1;
        int minSize = 0;
        int maxSize = 0;
        int threshold = 2;
        SizeType type = SizeType::threshold;
        std::vector<std::string> roots; // the theme folders where it exists
    };
    struct Theme {
        std::vector<Directory> directories;
        std::vector<std::string> parents;
    };

    std::shared_ptr<const Theme> theme(const std::string& name) const;
    std::shared_ptr<const Theme> load(const std::string& name) const;
    std::optional<std::string> inTheme(const std::string& icon, int size, const std::string& theme,
                                       std::vector<std::string>& visited) const;
    std::optional<std::string> loose(const std::string& icon) const;

    std::shared_ptr<const platform::FileSystem> files_;
    IconFolders folders_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::shared_ptr<const Theme>> themes_;
};

} // namespace ovrik
