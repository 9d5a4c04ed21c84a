#pragma once

#include "core/palette/PalettePanelHost.h"

#include <memory>

namespace ovrik::bench {

// A search switcher host that shows nothing: the benches time the scan and the rows, not drawing.
class NoPalettePanels : public PalettePanelHost {
    struct Panel : PalettePanelHandle {
        void present(HUDPlacement) override {}
        void hide() override {}
        std::optional<int32_t> previousFrontPid() const override { return std::nullopt; }
    };

public:
    std::shared_ptr<PalettePanelHandle> makePanel(std::shared_ptr<PaletteViewModel>, PaletteViewCallbacks,
                                                  std::function<void()>) override {
        return std::make_shared<Panel>();
    }
    void warmUpView() override {}
};

} // namespace ovrik::bench
