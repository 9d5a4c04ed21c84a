#include "ui/palette/QtPalettePanelHost.h"

#include "ui/palette/PalettePanel.h"

#include <QPointer>

namespace ovrik {

namespace {

// The controller's hold on one panel for one opening. Dropping it hides the window; a panel of
// its own goes too, once Qt is done with the event that may still be running inside it, while the
// host's kept panel waits for the next opening.
class PanelHandle : public PalettePanelHandle {
public:
    PanelHandle(PalettePanel* panel, bool owned) : panel_(panel), owned_(owned) {}
    ~PanelHandle() override {
        if (!panel_)
            return;
        if (owned_)
            panel_->deleteLater();
        else if (panel_->isVisible())
            panel_->hideNow();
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
    bool owned_;
};

} // namespace

QtPalettePanelHost::QtPalettePanelHost(platform::Runtime& runtime,
                                       std::shared_ptr<platform::Workspace> workspace,
                                       std::shared_ptr<platform::Displays> displays,
                                       std::shared_ptr<platform::SystemAppearance> appearance,
                                       std::shared_ptr<platform::Compositor> compositor)
    : runtime_(runtime), workspace_(std::move(workspace)), displays_(std::move(displays)),
      appearance_(std::move(appearance)), compositor_(std::move(compositor)) {}

QtPalettePanelHost::~QtPalettePanelHost() {
    // At once when no opening holds it: the panel keeps the desktop's services alive, and they must
    // go while the runtime they post to is still here.
    if (!kept_)
        return;
    if (keptUser_.expired())
        delete kept_.data();
    else
        kept_->deleteLater();
}

std::shared_ptr<PalettePanelHandle> QtPalettePanelHost::makePanel(std::shared_ptr<PaletteViewModel> model,
                                                                  PaletteViewCallbacks callbacks,
                                                                  std::function<void()> onResignKey) {
    const bool compositing = compositor_->running();
    // Building the widgets and their window again for every opening would delay its first frame:
    // the panel of the last opening over the same model is shown again while it still suits.
    if (kept_ && keptUser_.expired() && keptModel_.lock() == model && kept_->compositing() == compositing &&
        kept_->content()->isPreview() == callbacks.isPreview) {
        kept_->content()->setCallbacks(std::move(callbacks));
        kept_->onResignKey = std::move(onResignKey);
        auto handle = std::make_shared<PanelHandle>(kept_, false);
        keptUser_ = handle;
        return handle;
    }
    const bool keep = keptUser_.expired();
    auto* view = new PaletteView(model, std::move(callbacks), runtime_, appearance_);
    auto* panel = new PalettePanel(model, view, workspace_, displays_, compositing);
    panel->onResignKey = std::move(onResignKey);
    if (!keep)
        return std::make_shared<PanelHandle>(panel, true); // the kept panel is showing: one of its own
    if (kept_)
        kept_->deleteLater();
    kept_ = panel;
    keptModel_ = model;
    auto handle = std::make_shared<PanelHandle>(panel, false);
    keptUser_ = handle;
    return handle;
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
