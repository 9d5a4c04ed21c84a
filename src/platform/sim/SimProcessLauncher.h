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
    // The program "runs" until exit() is called.
    bool launch(const std::string& program, const std::vector<std::string>& arguments,
                std::function<void(int status)> exited) override {
        if (!launch(program, arguments))
            return false;
        running.push_back(std::move(exited));
        return true;
    }
    // Ends the earliest program still running with `status`.
    void exit(int status) {
        auto exited = std::move(running.front());
        running.erase(running.begin());
        if (exited)
            exited(status);
    }
    std::vector<Launch> launches;
    std::vector<std::function<void(int)>> running;
    bool failing = false;
};

} // namespace ovrik::sim
