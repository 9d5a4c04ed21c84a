#pragma once

#include "core/apps/WorkspaceService.h"
#include "platform/InstalledApplications.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>
#include <string>

namespace ovrik {

// The workspace over the platform's running applications and its index of installed ones.
// A bundle identifier is only ever a key into that index: the program started is the entry's
// own argument list.
class SystemWorkspace : public Workspace {
public:
    SystemWorkspace(std::shared_ptr<platform::Workspace> workspace,
                    std::shared_ptr<platform::InstalledApplications> installed);

    std::vector<Application> getRunningApplications(const std::string& bundleIdentifier) override;
    void launchApplication(const std::string& bundleIdentifier, const std::string& bindingName) override;
    void terminateApplications(const std::string& bundleIdentifier) override;

    // Told, on the main thread, when an entry's program could not be started: a title naming the
    // application and a text saying why and which entry; the log has it too.
    std::function<void(const std::string& title, const std::string& text)> onLaunchFailure;

private:
    // The bundle identifiers of running applications whose windows have the class named, quoted
    // and joined ("a", "b" or "c"); empty when there are none.
    std::string runningUnderOtherIds(const std::string& bundleIdentifier) const;

    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::InstalledApplications> installed_;
};

} // namespace ovrik
