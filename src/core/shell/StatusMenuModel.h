#pragma once

#include "core/config/Config.h"
#include "core/shell/MenuRenderState.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrik {

// The commands the status menu offers; the shell performs them.
enum class MenuCommand {
    grantPermissions,
    openLatestRelease,
    openSettings,
    checkForUpdates,
    openConfigFile,
    reloadConfig,
    quit,
};

// One row of the status menu below the header. An empty key means no shortcut; a key is
// combined with the platform's default modifier.
struct MenuRow {
    std::string title;
    MenuCommand command = MenuCommand::quit;
    std::string key;
    std::string symbol;
    bool separatorAfter = false;

    bool operator==(const MenuRow&) const = default;
};

// The status item's content as plain values: icon choice, tooltip, header texts and the rows for
// a render state, and the decision whether a refresh needs a new menu.
class StatusMenuModel {
public:
    // The rows under the header (the header itself is always first and followed by a separator).
    static std::vector<MenuRow> rows(const MenuRenderState& state);
    static std::string tooltip(bool permitted, const std::optional<std::string>& availableUpdate,
                               const std::vector<std::string>& unavailableShortcuts = {});
    // The header's status line.
    static std::string statusText(bool isActive, int shortcutCount);
    // Enabled application and desktop bindings whose chord parses; shared chords count each time.
    static int enabledShortcutCount(const Config& config);
    // The version shown in the header and the update texts: the build's version, "—" when empty.
    static std::string appVersion(std::string_view buildVersion);

    // True when `state` differs from the last rendered one (or nothing was rendered yet); it then
    // becomes the last rendered state.
    bool needsRebuild(const MenuRenderState& state);
    const std::optional<MenuRenderState>& lastRenderedState() const { return last_; }

private:
    std::optional<MenuRenderState> last_;
};

} // namespace ovrik
