#pragma once

#include "core/config/ConfigEnums.h"
#include "core/switcher/SwitcherPanelPresenter.h"
#include "core/switcher/SwitcherViewModel.h"
#include "platform/Runtime.h"
#include "platform/ServerPictures.h"
#include "platform/SystemAppearance.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace ovrik {

class SwitcherView;
class SwitcherPictures;

// The window of the App Switcher overlay: frameless, above every window and on whichever
// desktop is active, never focused, transparent to the mouse. One panel serves one
// presentation; the controller asks for a new one each time over its one model, and a panel
// whose presentation is over can be renewed to serve the next one in the same window.
class SwitcherPanel : public QWidget {
public:
    // `compositing`: whether a compositor runs now; without one the window is opaque and cut to
    // the card. `pictures`, when given, are shared with the panels of other presentations.
    SwitcherPanel(std::shared_ptr<SwitcherViewModel> model, platform::Runtime& runtime,
                  std::shared_ptr<platform::SystemAppearance> system, bool compositing,
                  std::shared_ptr<SwitcherPictures> pictures = nullptr,
                  std::shared_ptr<platform::ServerPictures> server = nullptr);
    ~SwitcherPanel() override;

    // Sizes the card for the chosen screen, centres it there and fades it in.
    void present(HUDPlacement placement);
    // Fades out, then hides; `then` runs only when nothing newer happened meanwhile.
    void dismiss(std::function<void()> then = {});
    // Hides at once.
    void teardown();

    // Whether the presentation is over: faded out or torn down, the content dropped.
    bool isSpent() const { return !view_ && !isVisible(); }
    // Makes a spent panel ready for a new presentation over `model`, as a new panel would be.
    void renew(std::shared_ptr<SwitcherViewModel> model);

    int64_t presentGeneration() const { return presenter_->generation(); }
    bool watchdogRunning() const { return presenter_->watchdogRunning(); }
    // The hosted view; none once the panel has been hidden for good.
    SwitcherView* view() const { return view_; }
    bool backingVisible() const { return backingVisible_; }
    bool compositing() const { return compositing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Surface;
    void syncAppearance();
    // Without a compositor the window is opaque wherever it is not cut away: cut it to the card.
    void cutToCard();
    void build();

    std::shared_ptr<SwitcherViewModel> model_;
    platform::Runtime& runtime_;
    std::shared_ptr<platform::SystemAppearance> system_;
    bool compositing_;
    std::shared_ptr<SwitcherPictures> pictures_;
    std::shared_ptr<platform::ServerPictures> server_;
    SwitcherView* view_ = nullptr;
    bool backingVisible_ = false;
    double backingRadius_ = 18;
    std::unique_ptr<Surface> surface_;
    std::shared_ptr<SwitcherPanelPresenter> presenter_;
};

} // namespace ovrik
