#include "ui/palette/PalettePanel.h"

#include "core/palette/PalettePlacement.h"
#include "ui/palette/PaletteView.h"
#include "ui/switcher/ThemeDrawing.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegion>
#include <QTimer>
#include <cmath>

namespace ovrik {

PalettePanel::PalettePanel(std::shared_ptr<PaletteViewModel> model, PaletteView* content,
                           std::shared_ptr<platform::Workspace> workspace,
                           std::shared_ptr<platform::Displays> displays, bool compositing)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      model_(std::move(model)), content_(content), compositing_(compositing),
      workspace_(std::move(workspace)), displays_(std::move(displays)) {
    // Without a compositor a translucent window shows black wherever it is not painted.
    setAttribute(Qt::WA_TranslucentBackground, compositing_);
    content_->setOpaqueOnly(!compositing_);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Ovrik Search"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    resize(640, 200);
    fadeIn_ = new QPropertyAnimation(this, "windowOpacity", this);
    fadeIn_->setDuration(160);
}

void PalettePanel::present(HUDPlacement placement) {
    // A kept panel may open at another size or theme than the last time. The window's layout
    // holds the window to at least the content's last minimum until it is run again: run it
    // now, or the window keeps its old size and stretches the content to fill it.
    content_->adjustSize();
    layout()->invalidate();
    layout()->activate();
    const QSize fitting = content_->sizeHint().expandedTo(content_->minimumSizeHint());
    const platform::Size size{static_cast<double>(fitting.width()), static_cast<double>(fitting.height())};
    std::vector<platform::Screen> screens =
        displays_ ? displays_->screens() : std::vector<platform::Screen>{};
    auto pointer = displays_ ? displays_->pointerLocation() : std::nullopt;
    auto frame =
        PalettePlacement::toGlobal(PalettePlacement::frame(placement, screens, pointer, size), screens);
    const platform::Point origin = displays_ ? displays_->windowSystemOrigin() : platform::Point{};
    setGeometry(static_cast<int>(std::lround(frame.x + origin.x)),
                static_cast<int>(std::lround(frame.y + origin.y)), fitting.width(), fitting.height());
    // Without a compositor translucent corners come out black: keep the window to the card's shape.
    setMask(theme_drawing::wholePixelsOfRoundedRect(fitting, 16 * model_->appearance().scale));

    setWindowOpacity(0);
    model_->setPresented(false);
    hasBecomeKey_ = false;
    show();
    raise();
    fadeIn_->stop();
    fadeIn_->setStartValue(0.0);
    fadeIn_->setEndValue(1.0);
    fadeIn_->start();
    // Asked while the display server maps the window, not before: on a crowded desktop the
    // question takes a while. It must come before the panel takes the keyboard, which changes
    // the answer.
    auto front = workspace_ ? workspace_->frontmostApplication() : std::nullopt;
    previousFrontPid_ = front ? std::optional<int32_t>(front->pid) : std::nullopt;
    activateWindow();
    QPointer<PalettePanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (!self->isActiveWindow()) {
            self->raise();
            self->activateWindow();
        }
        self->model_->setPresented(true);
    });
}

void PalettePanel::hideNow() {
    model_->setPresented(false);
    fadeIn_->stop();
    setWindowOpacity(0);
    hide();
    content_->settleHidden();
}

bool PalettePanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        hasBecomeKey_ = true;
    } else if (event->type() == QEvent::WindowDeactivate) {
        // Only a panel that had the keyboard during this presentation, and is fully shown, closes.
        if (model_->isPresented() && hasBecomeKey_ && onResignKey)
            onResignKey();
    }
    return QWidget::event(event);
}

} // namespace ovrik
