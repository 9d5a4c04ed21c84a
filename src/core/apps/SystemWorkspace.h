#pragma once

#include "core/apps/WorkspaceService.h"
#include "platform/InstalledApplications.h"
#include "platform/Workspace.h"

#include <memory>

namespace ovrik {

// The workspace over the platform's running applications and its index of installed ones.
// A bundle identifier is only ever a key into that index: the program started is the entry's
// own argument list.
class SystemWorkspace : public Workspace {
public:
    SystemWorkspace(std::shared_ptr<platform::Workspace> workspace,
                    std::shared_ptr<platform::InstalledApplications> installed);

    std::vector<Application> getRunningApplications(const std::string& bundleIdentifier) override;
    void launchApplication(const std::string& bundleIdentifier) override;
    void terminateApplications(const std::string& bundleIdentifier) override;

private:
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::InstalledApplications> installed_;
};

} // namespace ovrik
