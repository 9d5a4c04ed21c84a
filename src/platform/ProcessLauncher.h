#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ovrik::platform {

// Starts programs with an argument list, never through a shell, and does not wait for them.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // `program` is looked up on PATH unless it holds a slash. False when it could not be started.
    virtual bool launch(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // As launch(), and once the program ends calls `exited`, on a thread of its own, with its
    // exit status (128 + the signal's number when a signal ended it).
    virtual bool launch(const std::string& program, const std::vector<std::string>& arguments,
                        std::function<void(int status)> exited) = 0;
};

} // namespace ovrik::platform
