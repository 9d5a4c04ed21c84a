/*
 * Holds the process-wide icon sources behind one mutex. configure points the toolkit's own theme
 * lookups at the system folders only. It then builds one lookup over every folder and one over the
 * system folders, and swaps them in under a new generation number. The accessors return shared
 * pointers copied under the lock, so a caller keeps using the lookup it got even if configure runs
 * again.
 */
#include "ui/IconSources.h"

#include <QIcon>
#include <QStringList>

#include <mutex>

namespace ovrik {

namespace {

constexpr const char* kInstalledTheme = "Adwaita";

struct Sources {
    std::mutex mutex;
    std::shared_ptr<const platform::FileSystem> files;
    std::shared_ptr<const IconThemeLookup> everywhere;
    std::shared_ptr<const IconThemeLookup> system;
    int generation = 0;
};

Sources& sources() {
    // Allocated and never destroyed, so the accessors still work while statics are destroyed at
    // program end.
    static Sources& state = *new Sources;
    return state;
}

QStringList qt(const std::vector<std::string>& folders) {
    QStringList out;
    for (const std::string& folder : folders)
        out << QString::fromStdString(folder);
    return out;
}

} // namespace

void IconSources::configure(std::shared_ptr<const platform::FileSystem> files, IconFolders folders) {
    // The toolkit reads a theme's index and icons on the main thread, with no bound and through
    // pipes: it is kept to the system's folders, and so never opens what a program of the user's
    // put in theirs.
    const IconFolders system = folders.systemOnly();
    QIcon::setThemeSearchPaths(qt(system.themeFolders()));
    QIcon::setFallbackSearchPaths(qt(system.loose));
    QIcon::setFallbackThemeName(QString::fromLatin1(kInstalledTheme));
    // A theme name the desktop already set is kept; Adwaita only fills an empty one.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QString::fromLatin1(kInstalledTheme));

    auto everywhere = std::make_shared<const IconThemeLookup>(files, std::move(folders));
    auto systemLookup = std::make_shared<const IconThemeLookup>(files, system);
    auto& state = sources();
    std::lock_guard lock(state.mutex);
    state.files = std::move(files);
    state.everywhere = std::move(everywhere);
    state.system = std::move(systemLookup);
    ++state.generation;
}

int IconSources::generation() {
    auto& state = sources();
    std::lock_guard lock(state.mutex);
    return state.generation;
}

std::shared_ptr<const platform::FileSystem> IconSources::files() {
    auto& state = sources();
    std::lock_guard lock(state.mutex);
    return state.files;
}

std::shared_ptr<const IconThemeLookup> IconSources::everywhere() {
    auto& state = sources();
    std::lock_guard lock(state.mutex);
    return state.everywhere;
}

std::shared_ptr<const IconThemeLookup> IconSources::system() {
    auto& state = sources();
    std::lock_guard lock(state.mutex);
    return state.system;
}

std::vector<std::string> IconSources::themes() {
    std::vector<std::string> out;
    const std::string desktop = QIcon::themeName().toStdString();
    if (!desktop.empty())
        out.push_back(desktop);
    // With the desktop theme named Custom this gives {Custom, Adwaita}. When the desktop's theme
    // is Adwaita there is one entry, so that theme is not searched twice.
    if (desktop != kInstalledTheme)
        out.emplace_back(kInstalledTheme);
    return out;
}

} // namespace ovrik
