/*
 * Derives the Desktops pane's rows, titles, tooltips and warnings from the live desktops and the
 * stored desktop bindings. Live desktops are grouped per display; bindings, which know only a
 * position, are checked against the total live count. The per-position lookups read the first
 * stored binding through SettingsStore and fall back to an unbound, enabled state.
 */
#include "core/settings/SpaceShortcuts.h"

#include "core/config/SettingsStore.h"
#include "core/shortcuts/ParsedShortcut.h"

#include <algorithm>
#include <map>

namespace ovrik::SpaceShortcuts {

std::vector<DisplayGroup> spacesByDisplay(std::vector<SpaceInfo> live) {
    // std::map keeps displays in ascending index order without a separate sort.
    std::map<long, std::vector<SpaceInfo>> byDisplay;
    for (auto& space : live)
        byDisplay[space.displayIndex].push_back(std::move(space));
    std::vector<DisplayGroup> groups;
    for (auto& [index, spaces] : byDisplay) {
        // A stable sort keeps the reported order for desktops that share a position.
        std::stable_sort(spaces.begin(), spaces.end(),
                         [](const SpaceInfo& a, const SpaceInfo& b) { return a.position < b.position; });
        groups.push_back({index, std::move(spaces)});
    }
    return groups;
}

std::string sectionTitle(size_t groupCount, long displayIndex) {
    // Display indices count from 0, so index 0 reads "Display 1".
    return groupCount == 1 ? "Desktops" : "Display " + std::to_string(displayIndex + 1);
}

std::vector<int64_t> stalePositions(const std::vector<SpaceInfo>& live,
                                    const std::vector<SpaceBinding>& bindings) {
    // With no live desktops every position would count as stale, so none is reported.
    if (live.empty())
        return {};
    std::vector<int64_t> out;
    // The bound is the total count across all displays: 4 live desktops and bindings at 2, 6, 6, 9
    // give 6 and 9 after the sort and dedupe below.
    for (const auto& binding : bindings)
        if (binding.position > static_cast<int64_t>(live.size()))
            out.push_back(binding.position);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string liveCountFooter(size_t liveCount) {
    // Zero returns an empty footer rather than a count.
    if (liveCount == 0)
        return {};
    if (liveCount == 1)
        return "1 desktop right now. Create more in your window manager to bind them.";
    return std::to_string(liveCount) + " desktops right now.";
}

bool canOfferDefaults(size_t liveCount, const std::vector<SpaceBinding>& bindings) {
    // Defaults cover digits 1 to 9 only: with 3 live desktops and bindings at 1 and 2, position 3
    // is free and this returns true; with 0 live it returns false.
    const int64_t n = static_cast<int64_t>(std::min<size_t>(liveCount, 9));
    for (int64_t position = 1; position <= n; ++position)
        if (std::none_of(bindings.begin(), bindings.end(),
                         [&](const SpaceBinding& b) { return b.position == position; }))
            return true;
    return false;
}

std::string defaultsButtonTitle() {
    auto tokens = SettingsStore::defaultSpaceModifiers();
    tokens.push_back("1");
    // The glyphs of the modifiers, then the range of digits.
    auto glyphs = ParsedShortcut::displayString(tokens).value_or("1");
    // Drops the last character, the digit's glyph, so "1–9" can take its place; if no display
    // string exists, the fallback "1" leaves just "Use 1–9".
    glyphs.pop_back();
    return "Use " + glyphs + "1\u20139";
}

std::string defaultsButtonHelp() {
    std::string names;
    // Any modifier other than control, option or command is named "Shift+".
    for (const auto& modifier : SettingsStore::defaultSpaceModifiers())
        names += modifier == "control"   ? "Ctrl+"
                 : modifier == "option"  ? "Alt+"
                 : modifier == "command" ? "Super+"
                                         : "Shift+";
    return "Bind " + names + "1 through 9 to the first nine desktops";
}

// X11 has no desktops made for one full-screen window, so every desktop reads as "Desktop <n>";
// one that a platform does report as full-screen is named after its application when known.
std::string title(const SpaceInfo& space) {
    // Both a full-screen report and a known name are needed; otherwise the position names it.
    if (space.isFullscreen && space.appName)
        return *space.appName;
    return "Desktop " + std::to_string(space.position);
}

std::string badgeHelp(int64_t position, bool isCurrent) {
    return isCurrent ? "Current desktop" : "Desktop " + std::to_string(position);
}

std::string tileHelp(const SpaceInfo& space) {
    std::string help = title(space);
    if (space.isCurrent)
        help += " (current)";
    return help;
}

std::optional<std::string> conflict(const SettingsStore& settings, int64_t position) {
    auto binding = settings.spaceBinding(position);
    // An unbound position, or a binding with no chord, cannot clash.
    if (!binding || binding->shortcut.empty())
        return std::nullopt;
    if (auto other = settings.conflictingBinding(binding->shortcut, position))
        return "Also used by \u201C" + *other + "\u201D.";
    return std::nullopt;
}

std::vector<std::string> shortcut(const SettingsStore& settings, int64_t position) {
    auto binding = settings.spaceBinding(position);
    // Without a binding the recorder shows an empty chord.
    return binding ? binding->shortcut : std::vector<std::string>{};
}

bool enabled(const SettingsStore& settings, int64_t position) {
    auto binding = settings.spaceBinding(position);
    // An unbound position reads as enabled, so its switch starts on.
    return !binding || binding->enabled;
}

} // namespace ovrik::SpaceShortcuts
