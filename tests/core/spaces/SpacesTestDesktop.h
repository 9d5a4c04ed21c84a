#pragma once

#include "core/windows/WindowsTestDesktop.h"

#include "core/activation/WindowActivator.h"
#include "core/spaces/SpaceManager.h"
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimDisplays.h"

namespace ovrik::test {

// The window services plus desktops, pointer, the desktop switcher and the activator, with the
// log captured. This process is pid 1.
struct SpacesTestDesktop : WindowsTestDesktop {
    std::shared_ptr<sim::SimDisplays> displays = std::make_shared<sim::SimDisplays>(desktop);
    std::shared_ptr<SpaceManager> spaces =
        std::make_shared<SpaceManager>(server, displays, workspace, elements, rt->clock(), 1);
    std::shared_ptr<WindowActivator> activator =
        WindowActivator::make(*rt, server, displays, workspace, elements, spaces);
    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();

    SpacesTestDesktop() { Log::setSink(log); }
    ~SpacesTestDesktop() { Log::setSink(nullptr); }

    // What the log renders for a format and its arguments.
    template <class... A> static std::string line(std::string_view format, A&&... args) {
        return formatLogMessage(format, {LogArg(std::forward<A>(args))...}, false);
    }
};

} // namespace ovrik::test
