#pragma once

#include "platform/Compositor.h"

namespace ovrik::sim {

// A compositor that runs or not, as a test says.
class SimCompositor : public platform::Compositor {
public:
    bool compositing = true;
    bool running() override { return compositing; }
};

} // namespace ovrik::sim
