#pragma once

#include "core/apps/Application.h"

#include <string>
#include <vector>

namespace ovrik {

// The narrow view of running applications the switcher needs. Main thread.
class Workspace {
public:
    virtual ~Workspace() = default;
    // Every running instance of the bundle identifier, in the platform's order.
    virtual std::vector<Application> getRunningApplications(const std::string& bundleIdentifier) = 0;
    // Starts the installed application of the bundle identifier; does nothing when none is.
    // `bindingName` is what the user called it, for what the log says.
    virtual void launchApplication(const std::string& bundleIdentifier, const std::string& bindingName) = 0;
    // Asks every running instance to quit.
    virtual void terminateApplications(const std::string& bundleIdentifier) = 0;
};

} // namespace ovrik
