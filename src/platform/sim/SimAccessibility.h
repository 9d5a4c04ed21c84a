#pragma once

#include "platform/Accessibility.h"
#include "platform/sim/SimDesktop.h"

#include <atomic>
#include <memory>

namespace ovrik::sim {

// Accessibility of the simulated desktop. An application's "AXWindows" lists its windows on the
// current desktop of every display; a remote token with element id k names the process's k-th
// window (in the order they were added) on any desktop, and each attempt costs virtual time
// (point "elementFromRemoteToken", 1 ms unless set otherwise).
// Failure points: "copy:<attribute>", "copyMultiple", "set:<attribute>", "action:<action>",
// "windowNumber", "elementFromRemoteToken".
class SimAccessibility : public platform::Accessibility {
public:
    explicit SimAccessibility(std::shared_ptr<SimDesktop> desktop) : desktop_(std::move(desktop)) {}

    void setTrusted(bool trusted) { trusted_.store(trusted); }

    bool isProcessTrusted() override { return trusted_.load(); }
    void promptForAccessibility() override;
    void openTrustSettings() override;
    platform::AXElement applicationElement(int32_t pid) override { return {pid, 0}; }
    platform::AXCopyResult copyAttributeValue(const platform::AXElement& element,
                                              const std::string& attribute) override;
    platform::AXMultipleCopyResult
    copyMultipleAttributeValues(const platform::AXElement& element,
                                const std::vector<std::string>& attributes) override;
    int setAttributeValue(const platform::AXElement& element, const std::string& attribute,
                          const platform::AXValue& value) override;
    int performAction(const platform::AXElement& element, const std::string& action) override;
    std::optional<uint32_t> windowNumber(const platform::AXElement& element) override;
    std::optional<platform::AXElement> elementFromRemoteToken(const platform::RemoteToken& token) override;
    std::optional<uint64_t> remoteTokenLimit(int32_t pid) override;
    int setMessagingTimeout(const platform::AXElement& element, float seconds) override;
    // Failure points "createObserver" and "addNotification".
    platform::AXObserverResult createObserver(int32_t pid, platform::AXNotificationHandler handler) override;

private:
    platform::AXCopyResult copyLocked(const platform::AXElement& element, const std::string& attribute);
    SimWindow* windowOfLocked(const platform::AXElement& element);

    std::shared_ptr<SimDesktop> desktop_;
    std::atomic<bool> trusted_{true};
};

} // namespace ovrik::sim
