#include "core/settings/SettingsWindowController.h"

#include "core/settings/SettingsLayout.h"

namespace ovrik {

SettingsWindowController::SettingsWindowController(std::shared_ptr<platform::UserDefaults> defaults,
                                                   WindowFactory makeWindow)
    : defaults_(std::move(defaults)), makeWindow_(std::move(makeWindow)) {}

std::optional<platform::Rect> SettingsWindowController::savedFrame(const platform::UserDefaults& defaults) {
    auto v = defaults.value(kFrameKey);
    if (!v || !v->is_object())
        return std::nullopt;
    platform::Rect r;
    for (auto [key, field] :
         {std::pair{"x", &r.x}, {"y", &r.y}, {"width", &r.width}, {"height", &r.height}}) {
        auto it = v->find(key);
        if (it == v->end() || !it->is_number())
            return std::nullopt;
        *field = it->get<double>();
    }
    if (!(r.width > 0 && r.height > 0))
        return std::nullopt;
    return r;
}

void SettingsWindowController::placeWithin(const platform::Rect& frame) {
    const auto visible = window_->visibleFrame();
    const platform::Rect target = visible ? SettingsLayout::clampedFrame(frame, *visible) : frame;
    if (target != window_->frame())
        window_->setFrame(target);
}

void SettingsWindowController::createWindow() {
    window_ = makeWindow_();
    restored_ = defaults_ ? savedFrame(*defaults_) : std::nullopt;
    if (restored_)
        window_->setFrame(*restored_);
    else
        window_->center();
    if (auto visible = window_->visibleFrame()) {
        const platform::Rect frame = window_->frame();
        const platform::Rect clamped = SettingsLayout::clampedFrame(frame, *visible);
        if (clamped != frame)
            window_->setFrame(clamped);
    }
    // Until the window manager frames the window, its frame is its content: the saved frame is
    // placed again once the title bar and borders are known, so that the title bar stays on the
    // screen and the window keeps the saved size.
    window_->onFramed = [this] { placeWithin(restored_ ? *restored_ : window_->frame()); };
    // Saved from now on, after the restore and the clamp.
    window_->onFrameChanged = [this](const platform::Rect& r) {
        if (defaults_)
            defaults_->setValue(kFrameKey,
                                {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
    };
    window_->onClose = [this] { windowWillClose(); };
}

void SettingsWindowController::show(const std::optional<std::string>& pane) {
    if (!window_)
        createWindow();
    const bool opens = wasClosed_;
    if (wasClosed_ || pane) {
        window_->setContent(pane);
        wasClosed_ = false;
    }
    if (window_->isMinimized())
        window_->deminimize();
    window_->bringToFront();
    if (opens && onShownChanged)
        onShownChanged();
}

void SettingsWindowController::windowWillClose() {
    const bool closes = !wasClosed_;
    wasClosed_ = true;
    if (closes && onShownChanged)
        onShownChanged();
}

} // namespace ovrik
