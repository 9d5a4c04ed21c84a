#pragma once

#include "core/settings/SettingsWindow.h"
#include "platform/UserDefaults.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovrik {

// Owns the settings window, the program's one ordinary window, and is the only way to open it.
// The window is made on the first show() and then kept: closing only hides it. Its frame is
// restored (and brought onto the screen) once, when it is made, and saved whenever the user
// moves or resizes it. Main thread only.
class SettingsWindowController {
public:
    static constexpr const char* kFrameKey = "ovrik.settings";
    using WindowFactory = std::function<std::unique_ptr<SettingsWindow>()>;

    SettingsWindowController(std::shared_ptr<platform::UserDefaults> defaults, WindowFactory makeWindow);

    // Opens the window on `pane` (a pane's raw value), or where the user left it when none is
    // given and the window was not closed since; after a close it opens on Home.
    void show(const std::optional<std::string>& pane = std::nullopt);
    void windowWillClose();

    bool wasClosed() const { return wasClosed_; }
    // Shown to the user: opened and not closed since.
    bool isShown() const { return window_ && !wasClosed_; }
    SettingsWindow* window() const { return window_.get(); }

    // After the window was opened, or closed by the user.
    std::function<void()> onShownChanged;

    static std::optional<platform::Rect> savedFrame(const platform::UserDefaults& defaults);

private:
    void createWindow();
    // Brings `frame` inside the visible frame of the window's screen, when there is one.
    void placeWithin(const platform::Rect& frame);

    std::shared_ptr<platform::UserDefaults> defaults_;
    WindowFactory makeWindow_;
    std::unique_ptr<SettingsWindow> window_;
    // The frame restored when the window was made; placed again once the window manager has
    // framed the window, since only then is its frame known.
    std::optional<platform::Rect> restored_;
    bool wasClosed_ = true;
};

} // namespace ovrik
