#include "e2e/SettingsWindowRig.h"

#include "core/config/JsonParser.h"
#include "e2e/XDesktop.h"
#include "platform/linux/InotifyDirectoryWatcher.h"
#include "platform/linux/JsonUserDefaults.h"
#include "platform/linux/StderrLogSink.h"
#include "platform/qt/gui/QtLocalKeyMonitor.h"
#include "platform/x11/KeyCodes.h"
#include "platform/x11/X11KeyEventSource.h"
#include "platform/x11/X11OwnWindows.h"

#include "support/EventLoop.h"

#include <QWindow>

namespace ovrik::test {

SettingsWindowRig::SettingsWindowRig() = default;

SettingsWindowRig::~SettingsWindowRig() {
    close();
}

void SettingsWindowRig::makeSettings() {
    configStore = std::make_shared<FileConfigStore>(
        runtime, files, std::make_shared<linux_::InotifyDirectoryWatcher>(runtime));
    settings = std::make_shared<SettingsStore>(configStore, files);
    services.settings = settings;
    services.version = "1.0.0";
    controller = std::make_shared<SettingsWindowController>(
        std::make_shared<linux_::JsonUserDefaults>(runtime, JsonParser::parse, nullptr), [this] {
            auto w = std::make_unique<SettingsWindowView>(services, x11::X11OwnWindows::create(connection));
            view = w.get();
            return w;
        });
}

void SettingsWindowRig::readLocalKeys() {
    services.localKeys = std::make_shared<qt::QtLocalKeyMonitor>([](uint32_t scan) -> std::optional<int64_t> {
        if (scan > 255)
            return std::nullopt;
        return x11::keys::macKeyCode(static_cast<uint8_t>(scan));
    });
}

bool SettingsWindowRig::startTap(std::shared_ptr<ShortcutTapDelegate> delegate) {
    auto source = x11::X11KeyEventSource::create(connection, std::make_shared<linux_::StderrLogSink>());
    if (!source)
        return false;
    tap = std::make_unique<SystemShortcutTap>(delegate, source);
    return tap->start();
}

void SettingsWindowRig::close() {
    if (view)
        view->hide();
    view = nullptr;
    controller.reset();
    if (tap)
        tap->stop();
    tap.reset();
}

void SettingsWindowRig::click(QWidget* w) {
    // A window that has just been shown may not be on the screen yet, or not where the manager
    // puts it; on a busy machine a point taken from the toolkit's idea of the screen then
    // misses. The server places a point given in the window's own terms wherever its frame ends up.
    QWidget* top = w->window();
    waitFor([&] { return top->windowHandle() && top->windowHandle()->isExposed(); });
    const QPoint at = w->mapTo(top, w->rect().center());
    XDesktop::run({"xdotool", "mousemove", "--window", std::to_string(top->winId()), std::to_string(at.x()),
                   std::to_string(at.y()), "click", "1"});
}

} // namespace ovrik::test
