#include "ui/palette/QtPalettePanelHost.h"

#include "ui/palette/PalettePanel.h"

#include <QPointer>

namespace ovrik {

namespace {

// The controller's hold on one panel; dropping it disposes of the window once Qt is done with
// the event that may still be running inside it.
class PanelHandle : public PalettePanelHandle {
public:
    explicit PanelHandle(PalettePanel* panel) : panel_(panel) {}
    ~PanelHandle() override {
        if (panel_)
            panel_->deleteLater();
    }
    void present(HUDPlacement placement) override {
        if (panel_)
            panel_->present(placement);
    }
    void hide() override {
        if (panel_)
            panel_->hideNow();
    }
    std::optional<int32_t> previousFrontPid() const override {
        return panel_ ? panel_->previousFrontPid() : std::nullopt;
    }

private:
    QPointer<PalettePanel> panel_;
};

} // namespace

QtPalettePanelHost::QtPalettePanelHost(platform::Runtime& runtime,
                                       std::shared_ptr<platform::Workspace> workspace,
                                       std::shared_ptr<platform::Displays> displays,
                                       std::shared_ptr<platform::SystemAppearance> appearance,
                                       std::shared_ptr<platform::Compositor> compositor)
    : runtime_(runtime), workspace_(std::move(workspace)), displays_(std::move(displays)),
      appearance_(std::move(appearance)), compositor_(std::move(compositor)) {}

std::shared_ptr<PalettePanelHandle> QtPalettePanelHost::makePanel(std::shared_ptr<PaletteViewModel> model,
                                                                  PaletteViewCallbacks callbacks,
                                                                  std::function<void()> onResignKey) {
    auto* view = new PaletteView(model, std::move(callbacks), runtime_, appearance_);
    auto* panel = new PalettePanel(std::move(model), view, workspace_, displays_, compositor_->running());
    panel->onResignKey = std::move(onResignKey);
    return std::make_shared<PanelHandle>(panel);
}

void QtPalettePanelHost::warmUpView() {
    auto model = std::make_shared<PaletteViewModel>();
    PaletteViewCallbacks quiet;
    quiet.isPreview = true;
    PaletteView view(model, quiet, runtime_, appearance_);
    view.ensurePolished();
    view.adjustSize();
    (void)view.sizeHint();
}

} // namespace ovrik
