#include "platform/linux/PosixProcessLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace ovrik::linux_ {

namespace {
std::string whyNotStarted(const std::string& program, int error) {
    if (error == ENOENT)
        return program.find('/') == std::string::npos ? "no program \"" + program + "\" on the PATH"
                                                      : "no program at " + program;
    return "cannot run \"" + program + "\": " + std::strerror(error);
}
} // namespace

bool PosixProcessLauncher::launch(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return spawnDetached(argv).has_value();
}

std::expected<void, std::string> PosixProcessLauncher::spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty())
        return std::unexpected(std::string("no program to run"));
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    pid_t pid = 0;
    // glibc reports a program that cannot be executed here, not as a child that exits 127.
    const int error = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return std::unexpected(whyNotStarted(argv.front(), error));
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return {};
}

} // namespace ovrik::linux_
