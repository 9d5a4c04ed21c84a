#pragma once

#include <string>
#include <vector>

namespace ovrik::app {

// What the command line asks for. The program takes no arguments but these: anything else is
// refused rather than passed to the toolkit, whose own options (-display, -platform, ...) would
// start it elsewhere than its instance lock says.
struct CommandLine {
    enum class Action { run, help, version, refuse };
    Action action = Action::run;
    // The first argument it does not know, for Action::refuse.
    std::string unknown;

    static CommandLine parse(const std::vector<std::string>& arguments);
    // The text --help prints.
    static std::string usage();
};

} // namespace ovrik::app
