#pragma once

#include "core/config/SpaceBinding.h"
#include "core/spaces/SpaceManager.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovrik {

class SettingsStore;

// What the Desktops pane and its desktop map show, derived from the live desktops and the
// desktop bindings at every redraw. Bindings name a desktop only by its position.
namespace SpaceShortcuts {

using SpaceInfo = SpaceManager::SpaceInfo;

struct DisplayGroup {
    long displayIndex = 0;
    std::vector<SpaceInfo> spaces; // by position
    bool operator==(const DisplayGroup&) const = default;
};

// The live desktops grouped by display, displays and desktops in ascending order.
std::vector<DisplayGroup> spacesByDisplay(std::vector<SpaceInfo> live);
// "Desktops" for a single display, else "Display <n>" counting from 1.
std::string sectionTitle(size_t groupCount, long displayIndex);
// Positions that bindings use beyond the live desktops, ascending, each once; none while no
// desktop is known (then nothing tells which positions exist).
std::vector<int64_t> stalePositions(const std::vector<SpaceInfo>& live,
                                    const std::vector<SpaceBinding>& bindings);
std::string liveCountFooter(size_t liveCount);
// Whether one of the first min(liveCount, 9) positions has no binding at all.
bool canOfferDefaults(size_t liveCount, const std::vector<SpaceBinding>& bindings);
// The default chords by name, "Use Ctrl+Alt+1–9", and what they do.
std::string defaultsButtonTitle();
std::string defaultsButtonHelp();

// A row's title: "Desktop <n>", or the application's name for a desktop the platform reports
// as one application's full-screen desktop (none on X11).
std::string title(const SpaceInfo& space);
std::string badgeHelp(int64_t position, bool isCurrent);
// A map tile's tooltip: the row's title, then " (current)".
std::string tileHelp(const SpaceInfo& space);
// "Also used by “<name>”." when a binding's chord is also an application's or another desktop's.
std::optional<std::string> conflict(const SettingsStore& settings, int64_t position);

// The recorder's binding: the first binding's chord, empty without one.
std::vector<std::string> shortcut(const SettingsStore& settings, int64_t position);
// The first binding's switch; on without one.
bool enabled(const SettingsStore& settings, int64_t position);

// The empty state's message: desktops come from the window manager, which reported none.
inline constexpr const char* kNoDesktopsMessage =
    "Ovrik lists the desktops your window manager reports, and it reports none (no EWMH desktops). "
    "Check that an EWMH window manager, such as Openbox or Xfwm, is running, then click Refresh.";

inline constexpr const char* kStaleExplanation =
    "These bindings point to desktops that don't exist right now. Create the desktops in your window "
    "manager, or remove the bindings.";

} // namespace SpaceShortcuts

} // namespace ovrik
