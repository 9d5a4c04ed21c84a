#pragma once

#include "platform/InstalledApplications.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovrik::platform {

enum class ActivationPolicy { Regular, Accessory, Prohibited };

// A running application as the platform sees it at the moment of the query.
// How a program is started, beyond its argument list.
struct LaunchOptions {
    std::string workingDirectory; // the folder it starts in; empty: wherever this program runs
    bool inTerminal = false;      // inside a terminal emulator, for a program that needs one
    bool operator==(const LaunchOptions&) const = default;
};

struct RunningApplication {
    int32_t pid = 0;
    std::optional<std::string> bundleId;
    std::optional<std::string> localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::Regular;
    bool isActive = false;
    std::optional<IconRef> icon;
    // What its windows call themselves where the platform names windows by class (X11: the two
    // parts of WM_CLASS of the window it was first seen with); empty elsewhere. The bundle
    // identifier may differ: a desktop entry takes windows of another class as its own.
    std::vector<std::string> windowClasses;
};

enum class ApplicationEvent { Launched, Terminated };
using ApplicationEventHandler =
    std::function<void(ApplicationEvent event, const RunningApplication& application)>;

// The running applications of the session. Main thread, except where said.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Every running application, in the platform's order. Any thread.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // The running instances of one bundle identifier, in the platform's order.
    virtual std::vector<RunningApplication> runningApplications(const std::string& bundleId) = 0;
    // The running application of a process, absent when it is not (or no longer) running.
    // Any thread.
    virtual std::optional<RunningApplication> runningApplication(int32_t pid) = 0;
    // The application in front, absent when there is none. Any thread.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Asks the application of a process to come forward; false when refused or gone. Any thread.
    virtual bool activate(int32_t pid) = 0;
    // Asks the application of a process to quit; it may ask the user or refuse.
    virtual void terminate(int32_t pid) = 0;
    // Starts a program from an argument list (program first), never through a shell; its output
    // goes nowhere near ours. Nothing waits for it. Why it could not be started, in words, when
    // it could not.
    virtual std::expected<void, std::string> launch(const std::vector<std::string>& arguments,
                                                    const LaunchOptions& options = {}) = 0;
    // Calls `handler` on the main queue for every application launched or terminated from now
    // on, for as long as the returned subscription is kept. A launch carries the bundle
    // identifier when one is known; a termination needs only the pid.
    virtual std::shared_ptr<void> observeApplications(ApplicationEventHandler handler) = 0;
};

} // namespace ovrik::platform
