#pragma once

#include "platform/WindowServer.h"
#include "platform/sim/SimDesktop.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovrik::sim {

// The window server of the simulated desktop. Failure points: "managedDisplaySpaces",
// "windowsOnSpaces", "queryWindows", "windowTitleProperty", "spacesForWindow", "processForPid".
// A process's serial is its pid. Bringing a process forward with a window on a desktop that is not
// shown switches to that desktop after `SimSwitching::raiseDelay` (when `raiseFollowsWindow`).
class SimWindowServer : public platform::WindowServer {
public:
    explicit SimWindowServer(std::shared_ptr<SimDesktop> desktop) : desktop_(std::move(desktop)) {}

    std::vector<platform::ManagedDisplay> managedDisplaySpaces() override;
    std::optional<std::vector<uint32_t>> windowsOnSpaces(const std::vector<uint64_t>& spaces) override;
    std::optional<std::vector<platform::WindowRecord>>
    queryWindows(const std::vector<uint32_t>& numbers) override;
    std::optional<std::string> windowTitleProperty(uint32_t number) override;
    uint64_t currentSpace(const std::string& display) override;
    int spaceType(uint64_t space) override;
    std::optional<std::vector<uint64_t>> spacesForWindow(uint32_t number) override;
    std::optional<platform::ProcessSerial> processForPid(int32_t pid) override;
    bool setFrontProcess(platform::ProcessSerial process, uint32_t window, uint32_t options) override;
    bool postEventRecord(platform::ProcessSerial process, const platform::EventRecord& record) override;
    bool setSpaceFrontProcess(uint64_t space, platform::ProcessSerial process) override;

    // Readings are only numbered and told of, for tests of who reads when: currentReading() makes
    // "read N" (numbered from 1) outside a hold, and gives the held one inside; holdReading()
    // tells "hold new" and holdReading(reading) "hold N". The simulated desktop answers every
    // query as it is now either way. Each thread has its holds.
    std::shared_ptr<const void> currentReading() override;
    std::shared_ptr<void> holdReading() override;
    std::shared_ptr<void> holdReading(std::shared_ptr<const void> reading) override;
    std::function<void(const std::string&)> onReading;

private:
    std::shared_ptr<void> hold(std::shared_ptr<const int> reading);
    void tell(const std::string& what);

    std::shared_ptr<SimDesktop> desktop_;
    std::mutex readingMutex_;
    int readings_ = 0;
    // Each thread's holds, innermost last; a hold's reading is null until first asked for.
    std::map<std::thread::id, std::vector<std::shared_ptr<const int>>> held_;
};

} // namespace ovrik::sim
