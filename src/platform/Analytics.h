#pragma once

#include <string>

namespace ovrik::platform {

// Counts coarse usage: named events without parameters and without any user identifier.
// Main thread; sending happens in the background.
class Analytics {
public:
    virtual ~Analytics() = default;
    // Starts the client for the application identifier; an empty one keeps it inert.
    virtual void initialize(const std::string& appId) = 0;
    virtual void signal(const std::string& name) = 0;
};

} // namespace ovrik::platform
