#pragma once

#include "core/settings/SettingsWindow.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik::test {

// A settings window that keeps what its controller did to it. Its calls land in `log`, which
// outlives the window.
struct FakeSettingsWindow : SettingsWindow {
    struct Log {
        std::vector<std::string> calls;
        std::vector<std::optional<std::string>> contents;
        int windowsMade = 0;
    };
    std::shared_ptr<Log> log;
    platform::Rect frame_{0, 0, 1040, 720};
    std::optional<platform::Rect> visible;
    bool minimized = false;

    FakeSettingsWindow(std::shared_ptr<Log> l, std::optional<platform::Rect> v)
        : log(std::move(l)), visible(v) {
        ++log->windowsMade;
    }
    platform::Rect frame() const override { return frame_; }
    void setFrame(const platform::Rect& r) override {
        frame_ = r;
        log->calls.push_back("setFrame");
    }
    // Centres only when a visible frame is set but logs "center" either way. Example: a visible
    // width of 1440 gives x = (1440 − 1040) / 2 = 200.
    void center() override {
        if (visible) {
            frame_.x = visible->x + (visible->width - frame_.width) / 2;
            frame_.y = visible->y + (visible->height - frame_.height) / 2;
        }
        log->calls.push_back("center");
    }
    std::optional<platform::Rect> visibleFrame() const override { return visible; }
    void setContent(const std::optional<std::string>& pane) override {
        log->contents.push_back(pane);
        log->calls.push_back("content");
    }
    // A test sets minimized directly; only deminimize clears it.
    bool isMinimized() const override { return minimized; }
    void deminimize() override {
        minimized = false;
        log->calls.push_back("deminimize");
    }
    void bringToFront() override { log->calls.push_back("front"); }
};

} // namespace ovrik::test
