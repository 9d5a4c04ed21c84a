#include "ui/switcher/QtSwitcherOverlayHost.h"

#include "ui/switcher/SwitcherPanel.h"
#include "ui/switcher/SwitcherView.h"

#include <QAccessible>
#include <QPointer>

namespace ovrik {

namespace {

class QtOverlayPanel : public SwitcherOverlayPanel {
public:
    explicit QtOverlayPanel(SwitcherPanel* panel) : panel_(panel) {}
    ~QtOverlayPanel() override {
        // The window may still be fading; it goes when Qt is done with it.
        if (panel_)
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
};

} // namespace

std::shared_ptr<SwitcherOverlayPanel>
QtSwitcherOverlayHost::makePanel(std::shared_ptr<SwitcherViewModel> model) {
    if (!pictures_)
        pictures_ = std::make_shared<SwitcherPictures>();
    return std::make_shared<QtOverlayPanel>(
        new SwitcherPanel(std::move(model), runtime_, system_, compositor_->running(), pictures_));
}

void QtSwitcherOverlayHost::layoutPreview(std::shared_ptr<SwitcherViewModel> model) {
    // Building the view once off screen loads fonts, symbols and styles before the first chord.
    if (!pictures_)
        pictures_ = std::make_shared<SwitcherPictures>();
    SwitcherPanel panel(std::move(model), runtime_, system_, compositor_->running(), pictures_);
    panel.ensurePolished();
    if (panel.view())
        panel.view()->grab();
}

bool QtSwitcherOverlayHost::assistiveTechnologyActive() const {
    return QAccessible::isActive();
}

} // namespace ovrik
