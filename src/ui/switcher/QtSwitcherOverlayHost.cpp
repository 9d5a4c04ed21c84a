#include "ui/switcher/QtSwitcherOverlayHost.h"

#include "ui/switcher/SwitcherPanel.h"
#include "ui/switcher/SwitcherView.h"

#include <QAccessible>
#include <QPointer>

#include <utility>

namespace ovrik {

struct QtSwitcherOverlayHost::Spare {
    QPointer<SwitcherPanel> panel;

    // Keeps `returned` for the next presentation in place of the one kept so far.
    void keep(SwitcherPanel* returned) {
        if (panel && panel != returned)
            panel->deleteLater();
        panel = returned;
    }
    // The kept window, when its presentation is over and it was made for the same compositing.
    SwitcherPanel* take(bool compositing) {
        if (!panel || !panel->isSpent() || panel->compositing() != compositing)
            return nullptr;
        return std::exchange(panel, nullptr).data();
    }
};

namespace {

class QtOverlayPanel : public SwitcherOverlayPanel {
public:
    QtOverlayPanel(SwitcherPanel* panel, std::weak_ptr<QtSwitcherOverlayHost::Spare> spare)
        : panel_(panel), spare_(std::move(spare)) {}
    ~QtOverlayPanel() override {
        if (!panel_)
            return;
        // The window may still be fading: it finishes, and waits there for the next presentation.
        if (auto spare = spare_.lock())
            spare->keep(panel_);
        else
            panel_->deleteLater();
    }
    void present(HUDPlacement placement) override {
        if (panel_)
            panel_->present(placement);
    }
    void dismiss(std::function<void()> then) override {
        if (panel_)
            panel_->dismiss(std::move(then));
    }
    void teardown() override {
        if (panel_)
            panel_->teardown();
    }
    // The view follows the model's selection with its own motion.
    void animateSelection(const SelectionSpring&, const std::function<void()>& change) override {
        if (change)
            change();
    }
    void announce(const std::string& text, int) override {
        if (!panel_ || !panel_->view() || !QAccessible::isActive())
            return;
        QWidget* view = panel_->view();
        view->setAccessibleDescription(QString::fromStdString(text));
        QAccessibleEvent changed(view, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
        QAccessibleEvent alert(view, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }

private:
    QPointer<SwitcherPanel> panel_;
    std::weak_ptr<QtSwitcherOverlayHost::Spare> spare_;
};

} // namespace

QtSwitcherOverlayHost::~QtSwitcherOverlayHost() {
    if (spare_ && spare_->panel)
        spare_->panel->deleteLater();
}

std::shared_ptr<SwitcherOverlayPanel>
QtSwitcherOverlayHost::makePanel(std::shared_ptr<SwitcherViewModel> model) {
    if (!pictures_)
        pictures_ = std::make_shared<SwitcherPictures>();
    if (!spare_)
        spare_ = std::make_shared<Spare>();
    const bool compositing = compositor_->running();
    SwitcherPanel* panel = spare_->take(compositing);
    if (panel)
        panel->renew(std::move(model));
    else
        panel = new SwitcherPanel(std::move(model), runtime_, system_, compositing, pictures_, server_);
    return std::make_shared<QtOverlayPanel>(panel, spare_);
}

void QtSwitcherOverlayHost::layoutPreview(std::shared_ptr<SwitcherViewModel> model) {
    // Building the view once off screen loads fonts, symbols and styles before the first chord.
    if (!pictures_)
        pictures_ = std::make_shared<SwitcherPictures>();
    if (!spare_)
        spare_ = std::make_shared<Spare>();
    auto* panel =
        new SwitcherPanel(std::move(model), runtime_, system_, compositor_->running(), pictures_, server_);
    panel->ensurePolished();
    if (panel->view())
        panel->view()->grab();
    // Its window is made on the display server now, not on the first chord, and waits there,
    // without its view, for the first presentation.
    panel->winId();
    panel->teardown();
    spare_->keep(panel);
}

bool QtSwitcherOverlayHost::assistiveTechnologyActive() const {
    return QAccessible::isActive();
}

} // namespace ovrik
