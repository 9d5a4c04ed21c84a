#pragma once

#include "core/settings/SettingsServices.h"
#include "core/settings/SettingsWindow.h"
#include "platform/OwnWindows.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace ovrik {

class AppIconProvider;
class SettingsView;

// The settings window on the desktop: a normal top-level window titled "Ovrik Settings" that
// hosts the settings shell. Closing hides it; its controller decides what showing it again
// means. Moves and resizes are reported once the user pauses, not on every step of a drag.
class SettingsWindowView : public QWidget, public SettingsWindow {
public:
    // `ownWindows` may be null (no window manager requests, the toolkit's own activation only).
    SettingsWindowView(SettingsServices services, std::shared_ptr<platform::OwnWindows> ownWindows,
                       QWidget* parent = nullptr);
    ~SettingsWindowView() override;

    platform::Rect frame() const override;
    void setFrame(const platform::Rect& frame) override;
    void center() override;
    std::optional<platform::Rect> visibleFrame() const override;
    void setContent(const std::optional<std::string>& initialPaneId) override;
    bool isMinimized() const override;
    void deminimize() override;
    void bringToFront() override;

    SettingsView* shell() const { return shell_; }

    static constexpr int kFrameReportDelayMs = 300;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frameMoved();
    void noticeFrame();
    QMargins decorations() const;

    SettingsServices services_;
    std::shared_ptr<platform::OwnWindows> ownWindows_;
    // One cache for every shell the window builds.
    std::shared_ptr<AppIconProvider> icons_;
    SettingsView* shell_ = nullptr;
    QTimer frameReport_;
    bool framed_ = false;
};

} // namespace ovrik
