#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ovrik {

// What the status menu shows. The menu is rebuilt only when this changes, although a refresh is
// asked for after every permission poll, applied configuration and update check.
struct MenuRenderState {
    bool permitted = false;
    int shortcutCount = 0;
    std::optional<std::string> availableUpdate;
    // Chords another program holds, by the names the configuration gives them ("Alt+Space").
    std::vector<std::string> unavailableShortcuts{};
    // False in a build that has no address to ask for updates: the menu then offers no check.
    bool checksForUpdates = true;

    bool operator==(const MenuRenderState&) const = default;
};

} // namespace ovrik
