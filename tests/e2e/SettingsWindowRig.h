#pragma once

#include "core/config/FileConfigStore.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsServices.h"
#include "core/settings/SettingsWindowController.h"
#include "core/shortcuts/SystemShortcutTap.h"
#include "platform/linux/PosixFileSystem.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Connection.h"
#include "ui/settings/SettingsWindowView.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

namespace ovrik::test {

// The settings window and its controller in this process, on the real desktop, over a real
// configuration file, wired as the program wires them.
class SettingsWindowRig {
public:
    SettingsWindowRig();
    ~SettingsWindowRig();

    // The settings over the configuration file (in the test's HOME), and the controller that
    // builds the window from `services` when it is first shown.
    void makeSettings();
    // Keys typed into the window are read through the X server's key codes, as in the program.
    void readLocalKeys();
    // Starts the session-wide tap on the X server's keyboard for `delegate`; false when it cannot.
    bool startTap(std::shared_ptr<ShortcutTapDelegate> delegate);
    // Hides the window and drops it with its controller, then stops the tap.
    void close();

    xcb_window_t windowId() const { return static_cast<xcb_window_t>(view->winId()); }
    // Clicks the middle of `w` with the real pointer, once its window is on the screen. The
    // server takes the move before the click, so there is nothing to wait for in between (and
    // xdotool's --sync would wait for a move that never comes when the pointer is already there).
    static void click(QWidget* w);

    qt::QtRuntime runtime;
    std::shared_ptr<x11::X11Connection> connection = x11::X11Connection::open(runtime);
    std::shared_ptr<linux_::PosixFileSystem> files = std::make_shared<linux_::PosixFileSystem>();
    std::shared_ptr<FileConfigStore> configStore;
    std::shared_ptr<SettingsStore> settings;
    SettingsServices services;
    std::unique_ptr<SystemShortcutTap> tap;
    std::shared_ptr<SettingsWindowController> controller;
    SettingsWindowView* view = nullptr;
};

} // namespace ovrik::test
