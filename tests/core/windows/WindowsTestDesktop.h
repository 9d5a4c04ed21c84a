/*
 * Fixture that wires the simulated accessibility, window server and workspace to ElementSearch,
 * WindowServer and SystemWindowFinder. The sim services all share one SimDesktop, so whatever a
 * test adds, removes or fails through desktop is what the services under test see. The constructor
 * sets up the display and the editor process.
 */
#pragma once

#include "core/windows/ElementSearch.h"
#include "core/windows/SystemWindowFinder.h"
#include "core/windows/WindowServerWindows.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

#include <memory>

namespace ovrik::test {

// The simulated desktop wired to the window services, with one display of desktops 11, 12, 13
// (11 current) and application 100 ("com.example.editor") running and frontmost.
struct WindowsTestDesktop {
    // Members are built in declaration order, and each one is constructed from the ones above it,
    // so this order must be kept.
    std::shared_ptr<sim::SimRuntime> rt = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(rt);
    std::shared_ptr<sim::SimAccessibility> ax = std::make_shared<sim::SimAccessibility>(desktop);
    std::shared_ptr<sim::SimWindowServer> server = std::make_shared<sim::SimWindowServer>(desktop);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<ElementSearch> elements = std::make_shared<ElementSearch>(ax, rt->clock());
    std::shared_ptr<WindowServer> windowServer = std::make_shared<WindowServer>(server, elements);
    std::shared_ptr<SystemWindowFinder> finder =
        std::make_shared<SystemWindowFinder>(ax, windowServer, elements);

    static constexpr int32_t pid = 100;

    WindowsTestDesktop() {
        desktop->addDisplay("display-main", {11, 12, 13});
        desktop->addProcess(pid, "com.example.editor", "Editor");
        desktop->setFrontmost(pid);
    }

    // Milliseconds on the simulated runtime clock since the given time.
    double elapsedMs(platform::MonoTime since) const {
        return std::chrono::duration<double, std::milli>(rt->now() - since).count();
    }
};

} // namespace ovrik::test
