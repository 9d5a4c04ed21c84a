#pragma once

#include "platform/ProcessLauncher.h"

namespace ovrik::linux_ {

// Starts programs with posix_spawnp: an argument list, no shell. The child is reaped in the
// background so that nothing is left behind when it ends.
class PosixProcessLauncher : public platform::ProcessLauncher {
public:
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override;
};

} // namespace ovrik::linux_
