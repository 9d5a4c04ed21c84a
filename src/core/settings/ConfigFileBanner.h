#pragma once

#include "core/config/Config.h"
#include "core/config/ConfigFileStatus.h"

#include <optional>
#include <string>
#include <vector>

namespace ovrik {

class SettingsStore;

// The note the settings window shows above every pane while the configuration file needs the
// user's eye: why the file on disk cannot be used and where it goes wrong, what reading it left
// out, or where a copy of it was kept before a save. One at a time, in that order of weight.
struct ConfigFileBanner {
    enum class Kind {
        error,   // the file on disk cannot be used; the settings shown are the last good ones
        warning, // the file is used, but parts of it were left out
        notice,  // a copy of the file was kept; the user may dismiss this
    };
    Kind kind = Kind::notice;
    std::string symbol;
    std::string title;
    // Further lines, each a sentence or a repair.
    std::vector<std::string> lines;
    bool dismissible = false;

    bool operator==(const ConfigFileBanner&) const = default;

    // Repairs named one by one; the rest are counted.
    static constexpr std::size_t kMostRepairsListed = 4;

    // Nothing when there is nothing to say. `filePath` is the configuration file; `hotReload`
    // whether a fixed file is picked up by itself; `unboundShortcuts` the lines of
    // unboundShortcuts() for the configuration in force; `trayMenu` whether a tray shows the
    // menu whose "Reload Config" reads the file again.
    static std::optional<ConfigFileBanner> forStatus(const ConfigFileStatus& status,
                                                     const std::string& filePath, bool hotReload,
                                                     const std::vector<std::string>& unboundShortcuts = {},
                                                     bool trayMenu = true);
    // One line for each enabled binding whose shortcut is no chord, so stays unbound: which
    // binding, its words, the word at fault and the words that would do.
    static std::vector<std::string> unboundShortcuts(const Config& config);
    // The banner for the settings store's file as it is now.
    static std::optional<ConfigFileBanner> current(const SettingsStore& settings, bool trayMenu = true);
};

} // namespace ovrik
