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
// handler is. Key codes come from the native scan code through the same table the session-wide
// tap uses (`nativeKeyCode`), and from the toolkit's key where there is no native code (the
// offscreen platform); modifiers follow the tap's mapping: Alt is Option, Super is Command.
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
    void removeEntry(const std::shared_ptr<Entry>& entry);

    NativeKeyCode nativeKeyCode_;
    std::vector<std::shared_ptr<Entry>> handlers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ovrik::qt
