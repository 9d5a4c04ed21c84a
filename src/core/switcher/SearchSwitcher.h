#pragma once

#include "core/config/CommandPaletteConfig.h"
#include "core/palette/CommandPaletteController.h"

#include <memory>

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

// The search switcher's own controller behind that view.
class PaletteSearchSwitcher : public SearchSwitcher {
public:
    explicit PaletteSearchSwitcher(std::shared_ptr<CommandPaletteController> palette)
        : palette_(std::move(palette)) {}
    bool isOpen() const override { return palette_->isOpen(); }
    void open(const CommandPaletteConfig& config, bool centerMouse) override {
        if (!palette_->isOpen())
            palette_->toggle(config, centerMouse);
    }
    void dismiss() override { palette_->dismiss(); }
    void prewarm(const CommandPaletteConfig& config) override { palette_->prewarm(config); }

private:
    std::shared_ptr<CommandPaletteController> palette_;
};

} // namespace ovrik
