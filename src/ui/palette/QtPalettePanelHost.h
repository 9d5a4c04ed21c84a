#pragma once

#include "core/palette/PalettePanelHost.h"
#include "platform/Displays.h"
#include "platform/Workspace.h"
#include "ui/palette/PaletteView.h"

#include <functional>
#include <memory>

namespace ovrik {

// Builds the palette's Qt panels around palette views.
class QtPalettePanelHost : public PalettePanelHost {
public:
    QtPalettePanelHost(std::shared_ptr<platform::Workspace> workspace, std::shared_ptr<platform::Displays> displays,
                       std::function<PaletteViewSettings()> settings = {});

    std::shared_ptr<PalettePanelHandle> makePanel(std::shared_ptr<PaletteViewModel> model,
                                                  PaletteViewCallbacks callbacks,
                                                  std::function<void()> onResignKey) override;
    void warmUpView() override;

private:
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::Displays> displays_;
    std::function<PaletteViewSettings()> settings_;
};

} // namespace ovrik
