/*
 * Turns the program's arguments into one action and supplies the help text. parse walks them in
 * order: help wins over version whatever their order, and the first unknown argument ends parsing
 * with a refusal that carries it.
 */
#include "app/CommandLine.h"

namespace ovrik::app {

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    // With no arguments the loop does nothing, and the result is Action::run with an empty
    // unknown.
    for (const auto& argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            line.action = Action::help;
        } else if (argument == "--version") {
            // Version replaces only run, so "--help --version" and "--version --help" both end in
            // help.
            if (line.action == Action::run)
                line.action = Action::version;
        } else {
            // Parsing stops here, so "-x --help" is refused with "-x" and the later "--help" is
            // never looked at.
            return {Action::refuse, argument};
        }
    }
    return line;
}

std::string CommandLine::usage() {
    return "Usage: ovrik [--help | --version]\n"
           "\n"
           "Keyboard switcher for X11 desktops: application chords with an overlay of their windows,\n"
           "a search switcher over every window and chords that jump to a desktop. It runs in the\n"
           "background with a tray icon; starting it again while it runs on the same display opens\n"
           "its settings window.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Configuration: $XDG_CONFIG_HOME/ovrik/config.json (~/.config/ovrik/config.json).\n"
           "The log goes to standard error; OVRIK_DEBUG=1 adds debug lines.\n";
}

} // namespace ovrik::app
