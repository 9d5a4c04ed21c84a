#pragma once

#include "core/palette/PalettePanelHost.h"
#include "platform/Displays.h"
#include "platform/SystemAppearance.h"
#include "platform/Workspace.h"
#include "ui/palette/PaletteView.h"

#include <memory>

namespace ovrik {

// Builds the palette's Qt panels around palette views.
class QtPalettePanelHost : public PalettePanelHost {
public:
    // Without a system appearance the views use full motion, transparency and normal contrast.
    QtPalettePanelHost(std::shared_ptr<platform::Workspace> workspace,
                       std::shared_ptr<platform::Displays> displays,
                       std::shared_ptr<platform::SystemAppearance> appearance = nullptr);

    std::shared_ptr<PalettePanelHandle> makePanel(std::shared_ptr<PaletteViewModel> model,
                                                  PaletteViewCallbacks callbacks,
                                                  std::function<void()> onResignKey) override;
    void warmUpView() override;

private:
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::Displays> displays_;
    PaletteViewSettings settings() const;
    std::shared_ptr<platform::SystemAppearance> appearance_;
};

} // namespace ovrik
