#pragma once

#include "core/config/ConfigEnums.h"
#include "core/palette/PaletteViewModel.h"
#include "platform/Displays.h"
#include "platform/Workspace.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPropertyAnimation;

namespace ovrik {

class PaletteView;

// The floating window of the search switcher: frameless, above other windows, placed near the
// top of the chosen screen, fading in. A tool window that is shown, raised and activated takes
// the keyboard for the search field while the global chords keep working, so the palette's own
// chord can close it; it tells its owner when it loses the keyboard. The window manager does not
// manage it: it is on every desktop, in no task bar, pager or window cycle, and never the
// manager's active window, while the field still takes the keyboard.
class PalettePanel : public QWidget {
public:
    // `compositing`: whether a compositor runs now; without one the window is opaque and cut to
    // the card.
    PalettePanel(std::shared_ptr<PaletteViewModel> model, PaletteView* content,
                 std::shared_ptr<platform::Workspace> workspace, std::shared_ptr<platform::Displays> displays,
                 bool compositing);

    void present(HUDPlacement placement);
    // At once: no fade-out.
    void hideNow();
    std::optional<int32_t> previousFrontPid() const { return previousFrontPid_; }
    std::function<void()> onResignKey;
    bool compositing() const { return compositing_; }
    PaletteView* content() const { return content_; }

protected:
    bool event(QEvent* event) override;

private:
    std::shared_ptr<PaletteViewModel> model_;
    PaletteView* content_;
    bool compositing_;
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::Displays> displays_;
    std::optional<int32_t> previousFrontPid_;
    bool hasBecomeKey_ = false;
    QPropertyAnimation* fadeIn_ = nullptr;
};

} // namespace ovrik
