#include "core/apps/Application.h"

namespace ovrik {

Application::Application(const platform::RunningApplication& running,
                         std::shared_ptr<platform::Workspace> workspace)
    : isActive(running.isActive), localizedName(running.localizedName), bundleIdentifier(running.bundleId),
      processIdentifier(running.pid), icon(running.icon) {
    // The workspace is held for as long as the value lives, so the call still reaches the
    // platform after the caller let go of its own reference.
    activate = [workspace = std::move(workspace), pid = running.pid] {
        return workspace && workspace->activate(pid);
    };
}

} // namespace ovrik
