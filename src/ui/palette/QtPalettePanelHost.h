#pragma once

#include "core/palette/PalettePanelHost.h"
#include "platform/Compositor.h"
#include "platform/Displays.h"
#include "platform/Runtime.h"
#include "platform/SystemAppearance.h"
#include "platform/Workspace.h"
#include "ui/palette/PalettePanel.h"
#include "ui/palette/PaletteView.h"

#include <QPointer>
#include <memory>

namespace ovrik {

// Builds the palette's Qt panels around palette views, keeping the last one for the next opening.
class QtPalettePanelHost : public PalettePanelHost {
public:
    // The views follow the desktop's reduce motion, reduce transparency and contrast settings,
    // and run their entrance on the runtime's clock.
    QtPalettePanelHost(platform::Runtime& runtime, std::shared_ptr<platform::Workspace> workspace,
                       std::shared_ptr<platform::Displays> displays,
                       std::shared_ptr<platform::SystemAppearance> appearance,
                       std::shared_ptr<platform::Compositor> compositor);

    ~QtPalettePanelHost() override;

    std::shared_ptr<PalettePanelHandle> makePanel(std::shared_ptr<PaletteViewModel> model,
                                                  PaletteViewCallbacks callbacks,
                                                  std::function<void()> onResignKey) override;
    void warmUpView() override;

private:
    platform::Runtime& runtime_;
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::Displays> displays_;
    std::shared_ptr<platform::SystemAppearance> appearance_;
    std::shared_ptr<platform::Compositor> compositor_;
    // The panel that outlives its openings, the model it shows and the handle now holding it.
    QPointer<PalettePanel> kept_;
    std::weak_ptr<PaletteViewModel> keptModel_;
    std::weak_ptr<PalettePanelHandle> keptUser_;
};

} // namespace ovrik
