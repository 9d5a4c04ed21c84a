#pragma once

#include "core/support/Signal.h"
#include "platform/LocalKeyMonitor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovrik {

// Records one chord from the keys of our own windows. At most one capture records at a time in
// the whole process; while one does, ShortcutRecording::isActive is raised, so the global tap
// lets every key-down through to us instead of performing a bound chord. Main thread only.
class ShortcutCapture {
public:
    using Tokens = std::vector<std::string>;

    static constexpr const char* kTypeHint = "Type shortcut\u2026 (Esc to cancel)";
    static constexpr const char* kModifierHint = "Add Ctrl, Alt, Shift or Super";
    // Another program (on X11 usually the window manager) took the chord being typed: it never
    // reached us, so it cannot be recorded.
    static constexpr const char* kTakenHint =
        "Another program took that shortcut. Try another (Esc to cancel)";
    static constexpr const char* kTakenNotice = "Taken by another program";
    static constexpr const char* kTakenExplanation =
        "The window manager or another program takes this shortcut before Ovrik sees it, so it can't be "
        "recorded. Choose another, or free it in that program's settings.";

    explicit ShortcutCapture(std::shared_ptr<platform::LocalKeyMonitor> keys);
    // A capture that goes while it records ends its recording first.
    ~ShortcutCapture();
    ShortcutCapture(const ShortcutCapture&) = delete;
    ShortcutCapture& operator=(const ShortcutCapture&) = delete;

    // Begins recording; `onCapture` receives the chord after the capture has stopped. Nothing
    // when this capture already records. Another capture that records is cancelled first.
    void start(std::function<void(const Tokens&)> onCapture);
    // Ends recording without a result; safe at any time.
    void stop();
    void cancel() { stop(); }

    bool isRecording() const { return isRecording_; }
    const std::string& hint() const { return hint_; }
    // Why the last recording ended without a chord, when another program took the one typed;
    // empty otherwise. Kept until the next recording starts.
    const std::string& notice() const { return notice_; }
    bool hasMonitor() const { return monitor_ != nullptr; }
    // The capture recording now, if any.
    static ShortcutCapture* active() { return active_; }

    // Emitted when `isRecording`, `hint` or `notice` changes.
    Signal<> changed;

private:
    platform::KeyVerdict handle(const platform::LocalKeyEvent& event);

    std::shared_ptr<platform::LocalKeyMonitor> keys_;
    bool isRecording_ = false;
    std::string hint_ = kTypeHint;
    std::string notice_;
    // Another program took a chord since the recording started, and none was recorded after it.
    bool taken_ = false;
    std::shared_ptr<void> monitor_;
    std::function<void(const Tokens&)> onCapture_;
    // Lets the monitor's handler find out that its capture is gone.
    std::shared_ptr<ShortcutCapture*> self_ = std::make_shared<ShortcutCapture*>(this);

    static inline ShortcutCapture* active_ = nullptr;
};

} // namespace ovrik
