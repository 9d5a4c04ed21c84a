#include "support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace ovrik::test {

namespace {
const char* kVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

std::string makeTemp() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovrik-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

void point(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
}
} // namespace

TempHome::TempHome() : path_(makeTemp()) {
    for (const char* v : kVars) {
        if (const char* old = std::getenv(v))
            saved_.emplace_back(v, old);
        else
            unset_.emplace_back(v);
    }
    point(path_);
}

TempHome::~TempHome() {
    for (auto& [k, v] : saved_)
        setenv(k.c_str(), v.c_str(), 1);
    for (auto& k : unset_)
        unsetenv(k.c_str());
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {
std::string processHome;
pid_t processHomeOwner = 0;

// Each test runs in a process of its own, so this runs hundreds of times a test run: a folder
// left behind by each would pile up in the temporary folder. Only the process that made it
// removes it, not a child forked from it.
void removeProcessHome() {
    if (::getpid() != processHomeOwner)
        return;
    std::error_code ec;
    std::filesystem::remove_all(processHome, ec);
}
} // namespace

void isolateProcessHome() {
    if (processHome.empty()) {
        processHome = makeTemp();
        processHomeOwner = ::getpid();
        std::atexit(removeProcessHome);
    }
    point(processHome);
}

} // namespace ovrik::test
