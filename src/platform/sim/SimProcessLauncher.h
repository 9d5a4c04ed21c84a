#pragma once

#include "platform/ProcessLauncher.h"

#include <string>
#include <vector>

namespace ovrik::sim {

// Remembers what it was asked to start; can be told that nothing starts.
class SimProcessLauncher : public platform::ProcessLauncher {
public:
    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        bool operator==(const Launch&) const = default;
    };
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override {
        launches.push_back({program, arguments});
        return !failing;
    }
    std::vector<Launch> launches;
    bool failing = false;
};

} // namespace ovrik::sim
