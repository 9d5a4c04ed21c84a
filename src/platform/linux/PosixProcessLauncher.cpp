#include "platform/linux/PosixProcessLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace ovrik::linux_ {

bool PosixProcessLauncher::launch(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // glibc reports a program that cannot be executed here, not as a child that exits 127.
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace ovrik::linux_
