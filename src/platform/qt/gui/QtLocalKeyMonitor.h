#pragma once

#include "platform/LocalKeyMonitor.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace ovrik::qt {

// The keys of our own windows through one application-wide event filter, installed while a
// handler is. On X11 it also watches the window system's focus events: when another program grabs
// the keyboard from our focused window (the window manager's own chords, such as Alt+Tab, or its
// window menu on Alt+Space), the key never reaches us, and the handlers are told (keysTaken). Key codes come
// from the native scan code through the same table the session-wide tap uses (`nativeKeyCode`), and from the
// toolkit's key where there is no native code (the offscreen platform); modifiers follow the tap's mapping:
// Alt is Option, Super is Command.
class QtLocalKeyMonitor : public QObject, public platform::LocalKeyMonitor {
public:
    using NativeKeyCode = std::function<std::optional<int64_t>(uint32_t nativeScanCode)>;

    explicit QtLocalKeyMonitor(NativeKeyCode nativeKeyCode = {}, QObject* parent = nullptr);
    ~QtLocalKeyMonitor() override;

    std::shared_ptr<void> addMonitor(Handler handler) override;

    // The event as a handler sees it; absent for an event that is not watched.
    std::optional<platform::LocalKeyEvent> translate(const QKeyEvent& event) const;
    // The virtual key code of a toolkit key, for the keys whose position a code names.
    static std::optional<int64_t> keyCodeOfQtKey(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        Handler handler;
    };
    class NativeWatch;
    void removeEntry(const std::shared_ptr<Entry>& entry);
    void watch(bool on);
    // Offers `event` to the handlers, newest first; true when one swallowed it.
    bool deliver(const platform::LocalKeyEvent& event);

    NativeKeyCode nativeKeyCode_;
    std::vector<std::shared_ptr<Entry>> handlers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<NativeWatch> native_;
};

} // namespace ovrik::qt
