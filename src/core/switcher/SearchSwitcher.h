#pragma once

#include "core/config/CommandPaletteConfig.h"

namespace ovrik {

// What the App Switcher engine drives of the search switcher. Main thread.
class SearchSwitcher {
public:
    virtual ~SearchSwitcher() = default;
    virtual bool isOpen() const = 0;
    virtual void open(const CommandPaletteConfig& config, bool centerMouse) = 0;
    virtual void dismiss() = 0;
    // Fills its caches once, so that the first opening is quick; later calls do nothing.
    virtual void prewarm(const CommandPaletteConfig& config) = 0;
};

} // namespace ovrik
