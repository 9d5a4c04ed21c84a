#pragma once

#include "platform/WindowServer.h"
#include "platform/sim/SimDesktop.h"

#include <memory>

namespace ovrik::sim {

// The window server of the simulated desktop. Failure points: "managedDisplaySpaces",
// "windowsOnSpaces", "queryWindows", "windowTitleProperty".
class SimWindowServer : public platform::WindowServer {
public:
    explicit SimWindowServer(std::shared_ptr<SimDesktop> desktop) : desktop_(std::move(desktop)) {}

    std::vector<platform::ManagedDisplay> managedDisplaySpaces() override;
    std::optional<std::vector<uint32_t>> windowsOnSpaces(const std::vector<uint64_t>& spaces) override;
    std::optional<std::vector<platform::WindowRecord>> queryWindows(const std::vector<uint32_t>& numbers) override;
    std::optional<std::string> windowTitleProperty(uint32_t number) override;

private:
    std::shared_ptr<SimDesktop> desktop_;
};

} // namespace ovrik::sim
