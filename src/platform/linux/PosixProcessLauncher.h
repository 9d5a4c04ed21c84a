#pragma once

#include "platform/ProcessLauncher.h"

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace ovrik::linux_ {

// Starts programs with posix_spawnp: an argument list, no shell. The child is reaped in the
// background so that nothing is left behind when it ends.
class PosixProcessLauncher : public platform::ProcessLauncher {
public:
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override;
    bool launch(const std::string& program, const std::vector<std::string>& arguments,
                std::function<void(int status)> exited) override;

    // Starts `argv` (program first, looked up on PATH unless it holds a slash) detached from us:
    // in a session of its own, so that it outlives us and takes none of our signals, with no
    // signal blocked, reading nothing and writing its output nowhere, so it never lands in our
    // log; in `workingDirectory` when one is given. Nothing waits for it. Why it could not be
    // started, in words, when it could not.
    static std::expected<void, std::string> spawnDetached(const std::vector<std::string>& argv,
                                                          const std::string& workingDirectory = {});
    // `argv` run inside a terminal emulator: the one $TERMINAL names when it is set (`terminal`,
    // its value, or null), else x-terminal-emulator, the desktop's choice on Debian and its
    // kin; either is given -e and then the command.
    static std::vector<std::string> inTerminal(const std::vector<std::string>& argv, const char* terminal);
};

} // namespace ovrik::linux_
