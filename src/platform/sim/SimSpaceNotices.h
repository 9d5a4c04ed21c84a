#pragma once

#include "platform/SpaceNotices.h"
#include "platform/sim/SimDesktop.h"

#include <memory>

namespace ovrik::sim {

// Desktop changes of the simulated desktop: a desktop shown by the script (setCurrentSpace), a
// switch taking effect at its virtual time (gestures, raises), desktops added or removed
// (setDisplaySpaces).
class SimSpaceNotices : public platform::SpaceNotices {
public:
    explicit SimSpaceNotices(std::shared_ptr<SimDesktop> desktop) : desktop_(std::move(desktop)) {}

    std::shared_ptr<void> observeSpaceChanges(std::function<void()> handler) override;

private:
    std::shared_ptr<SimDesktop> desktop_;
};

} // namespace ovrik::sim
