#include "core/settings/ShortcutCapture.h"

#include "core/shortcuts/NamedKey.h"
#include "core/shortcuts/ParsedShortcut.h"
#include "core/shortcuts/ShortcutRecording.h"
#include "core/text/Text.h"

namespace ovrik {

namespace {
constexpr int64_t kEscapeKeyCode = 53;
} // namespace

ShortcutCapture::ShortcutCapture(std::shared_ptr<platform::LocalKeyMonitor> keys) : keys_(std::move(keys)) {}

ShortcutCapture::~ShortcutCapture() {
    // Never leave a monitor installed or the tap standing aside for a capture that is gone.
    stop();
    *self_ = nullptr;
}

void ShortcutCapture::start(std::function<void(const Tokens&)> onCapture) {
    if (isRecording_)
        return;
    if (active_ && active_ != this)
        active_->cancel();
    active_ = this;
    onCapture_ = std::move(onCapture);
    isRecording_ = true;
    hint_ = kTypeHint;
    notice_.clear();
    taken_ = false;
    // Raised before the first key of the recording can reach the tap.
    ShortcutRecording::isActive = true;
    if (keys_) {
        std::weak_ptr<ShortcutCapture*> weak = self_;
        monitor_ = keys_->addMonitor([weak](const platform::LocalKeyEvent& event) {
            auto self = weak.lock();
            if (!self || !*self)
                return platform::KeyVerdict::pass;
            return (*self)->handle(event);
        });
    }
    changed.emit();
}

void ShortcutCapture::stop() {
    monitor_.reset();
    onCapture_ = nullptr;
    const bool wasRecording = isRecording_;
    isRecording_ = false;
    // Ended (Escape, a click, the program losing the focus to the program that took the chord)
    // after a chord was taken: the editor says why nothing was recorded.
    if (wasRecording && taken_)
        notice_ = kTakenNotice;
    taken_ = false;
    if (active_ == this) {
        active_ = nullptr;
        ShortcutRecording::isActive = false;
    }
    if (wasRecording)
        changed.emit();
}

platform::KeyVerdict ShortcutCapture::handle(const platform::LocalKeyEvent& event) {
    if (!isRecording_)
        return platform::KeyVerdict::pass;
    if (event.kind == platform::LocalKeyEvent::Kind::keysTaken) {
        // The chord being typed went to another program (on X11 the window manager's passive
        // grab of it turned active): it cannot reach us. (Which modifiers were down is not
        // known here: the window system reports a modifier's own press without it.)
        if (!taken_) {
            taken_ = true;
            hint_ = kTakenHint;
            changed.emit();
        }
        return platform::KeyVerdict::pass;
    }
    // From here on nothing typed while recording reaches the window, its controls or its
    // shortcuts.
    if (event.kind == platform::LocalKeyEvent::Kind::flagsChanged)
        return platform::KeyVerdict::swallow;
    if (event.keyCode == kEscapeKeyCode) {
        cancel();
        return platform::KeyVerdict::swallow;
    }
    std::string key;
    if (auto named = NamedKey::token(event.keyCode)) {
        key = *named;
    } else {
        key = text::lowercased(event.charactersIgnoringModifiers);
        if (key.empty() || text::graphemeCount(key) != 1)
            return platform::KeyVerdict::swallow;
    }
    const uint64_t modifiers = event.flags & platform::KeyFlags::chordMask;
    if (modifiers == 0) {
        if (hint_ != kModifierHint) {
            hint_ = kModifierHint;
            changed.emit();
        }
        return platform::KeyVerdict::swallow;
    }
    auto tokens = ParsedShortcut::tokens(modifiers, key);
    // A chord arrived after all (our own tap lets a bound chord through this way): nothing to say.
    taken_ = false;
    auto action = std::move(onCapture_);
    // The receiver finds the recorder idle and the tap listening again.
    stop();
    if (action)
        action(tokens);
    return platform::KeyVerdict::swallow;
}

} // namespace ovrik
