#pragma once

// What the X11 benches build alike: the program's window services over one connection, as the
// search switcher uses them, and a wait that keeps the toolkit's event loop turning.

#include "core/palette/SystemPaletteWindowSource.h"
#include "core/windows/ElementSearch.h"
#include "core/windows/WindowServerWindows.h"
#include "platform/qt/QtRuntime.h"
#include "platform/qt/ToolkitConnection.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <unistd.h>

namespace ovrik::bench {

struct X11WindowServices {
    std::shared_ptr<x11::X11Workspace> workspace;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<SystemPaletteWindowSource> source;

    // `installed` may be null: applications are then grouped without desktop entries.
    X11WindowServices(qt::QtRuntime& rt, const std::shared_ptr<x11::X11Connection>& conn,
                      std::shared_ptr<platform::InstalledApplications> installed) {
        auto table = x11::X11WindowTable::create(
            conn,
            std::make_shared<x11::X11Applications>(
                std::move(installed), x11::OwnWindowIds::of({conn->xcb(), qt::toolkitXcbConnection()})));
        auto elements =
            std::make_shared<ElementSearch>(std::make_shared<x11::X11Accessibility>(table), rt.clock());
        workspace = std::make_shared<x11::X11Workspace>(table);
        windowServer =
            std::make_shared<WindowServer>(std::make_shared<x11::X11WindowServer>(table), elements);
        source = std::make_shared<SystemPaletteWindowSource>(workspace, windowServer, nullptr, getpid());
    }
};

// Turns the event loop until `done` holds or `timeout` has passed.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return true;
    }
    return false;
}

} // namespace ovrik::bench
