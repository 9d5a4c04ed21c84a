/*
 * Turns an argument list into a running child through posix_spawnp, with standard input and output
 * on /dev/null, a new session and an empty signal mask, and turns a failure to start into a
 * sentence. Both launch overloads and spawnDetached go through spawn, then reap the child on a
 * detached thread blocked in waitpid, so the caller returns at once and no zombie stays.
 * inTerminal only builds an argument list for those to run.
 */
#include "platform/linux/PosixProcessLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace ovrik::linux_ {

namespace {
std::string whyNotStarted(const std::string& program, int error) {
    // A name without a slash is looked up on PATH, so this branch comes first; the '~' and '$'
    // hints below therefore only apply to paths holding a slash, such as "~/bin/tool".
    if (error == ENOENT && program.find('/') == std::string::npos)
        return "no program \"" + program + "\" on the PATH";
    // A desktop entry's line reaches us as written, as GNOME runs it: nothing expands these.
    if (error == ENOENT && program.starts_with('~'))
        return "no program at " + program + ": a \u201c~\u201d is not expanded, so write the full path";
    if (error == ENOENT && program.find('$') != std::string::npos)
        return "no program at " + program + ": a \u201c$\u201d is not expanded, so write the full path";
    if (error == ENOENT)
        return "no program at " + program;
    return "cannot run \"" + program + "\": " + std::strerror(error);
}
std::expected<pid_t, std::string> spawn(const std::vector<std::string>& argv,
                                        const std::string& workingDirectory) {
    if (argv.empty() || argv.front().empty())
        return std::unexpected(std::string("no program to run"));
    // Said as what it is, not as a program that is missing.
    if (!workingDirectory.empty()) {
        // Checked here because a bad folder would otherwise fail inside the spawn and read as a
        // missing program.
        struct stat st {};
        if (::stat(workingDirectory.c_str(), &st) != 0)
            return std::unexpected("cannot start in " + workingDirectory + ": " + std::strerror(errno));
        if (!S_ISDIR(st.st_mode))
            return std::unexpected("cannot start in " + workingDirectory + ": it is not a folder");
    }
    // The pointers borrow argv's strings, so argv must outlive the spawn call; the cast only fits
    // the non-const type the spawn call takes.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Must follow the open of standard output, or stderr would be a copy of this process's stdout.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // SETSIGMASK with an empty set clears any signals blocked in the calling thread, which the
    // child would otherwise inherit.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    pid_t pid = 0;
    // glibc reports a program that cannot be executed here, not as a child that exits 127.
    const int error = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    // Destroyed on both outcomes, before the error is looked at.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return std::unexpected(whyNotStarted(argv.front(), error));
    return pid;
}
} // namespace

bool PosixProcessLauncher::launch(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return spawnDetached(argv).has_value();
}

bool PosixProcessLauncher::launch(const std::string& program, const std::vector<std::string>& arguments,
                                  std::function<void(int status)> exited) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto pid = spawn(argv, {});
    if (!pid)
        return false;
    // Runs the callback on this thread, not the caller's; waitpid is retried only when a signal
    // interrupts it.
    std::thread([pid = *pid, exited = std::move(exited)] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (exited)
            exited(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }).detach();
    return true;
}

std::expected<void, std::string> PosixProcessLauncher::spawnDetached(const std::vector<std::string>& argv,
                                                                     const std::string& workingDirectory) {
    auto pid = spawn(argv, workingDirectory);
    if (!pid)
        return std::unexpected(pid.error());
    // The status is thrown away: the wait only reaps the child.
    std::thread([pid = *pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return {};
}

std::vector<std::string> PosixProcessLauncher::inTerminal(const std::vector<std::string>& argv,
                                                          const char* terminal) {
    // An empty value counts as unset: {"htop"} with a null terminal gives {"x-terminal-emulator",
    // "-e", "htop"}.
    std::vector<std::string> out{terminal && *terminal ? terminal : "x-terminal-emulator", "-e"};
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

} // namespace ovrik::linux_
