#pragma once

#include "core/settings/RequestFlag.h"
#include "core/settings/SettingsPane.h"
#include "core/settings/SettingsServices.h"

#include <functional>

namespace ovrik {

class AppIconProvider;

// What the settings shell hands a pane view when it builds it: the services, the shell's two
// header requests, and a way to move to another pane. Valid for the pane view's whole life.
struct PaneContext {
    const SettingsServices& services;
    // Raised by the Shortcuts header's "Add Shortcut"; the Shortcuts pane lowers it.
    RequestFlag& addAppRequested;
    // Raised by the Desktops header's "Refresh"; the Desktops pane lowers it.
    RequestFlag& refreshSpacesRequested;
    std::function<void(SettingsPane)> select;
    // Installed applications' icons, cached for the life of the settings window.
    AppIconProvider& icons;
};

} // namespace ovrik
