#pragma once

#include "platform/TrayPresence.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

struct xcb_connection_t;

namespace ovrik::qt {

// The tray of the toolkit's X screen: the owner of its _NET_SYSTEM_TRAY_S<screen> selection. A
// tray that starts announces itself with a MANAGER message on the root window, which the
// toolkit's connection hears (it listens to the root's structure for that); one that goes
// destroys the window owning the selection. So after one look at start nothing is asked of the
// server while the program idles. Off X11 there is never a tray.
class QtTrayPresence : public platform::TrayPresence, private QAbstractNativeEventFilter {
public:
    QtTrayPresence();
    ~QtTrayPresence() override;
    QtTrayPresence(const QtTrayPresence&) = delete;
    QtTrayPresence& operator=(const QtTrayPresence&) = delete;

    bool available() override;
    void watch(std::function<void(bool available)> changed) override;

private:
    // Looks for the tray once, on first use: not on the way to the first chord.
    void start();
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Hears the owner window's destruction.
    void follow(uint32_t owner);
    void set(uint32_t owner);

    bool started_ = false;
    xcb_connection_t* connection_ = nullptr;
    uint32_t managerAtom_ = 0;
    uint32_t selectionAtom_ = 0;
    uint32_t owner_ = 0;
    std::function<void(bool)> changed_;
};

} // namespace ovrik::qt
