// The program itself, as a user starts it: build/src/ovrik with a configuration file in a
// temporary HOME, driven by chords typed with xdotool and judged only by what the window manager
// says (_NET_ACTIVE_WINDOW, _NET_CURRENT_DESKTOP).
#include "e2e/XDesktop.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace ovrik;
namespace fs = std::filesystem;

namespace {

class ProgramEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ovrik-program-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        home = pattern;
        fs::create_directories(home / ".config/ovrik");
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override {
        if (program > 0) {
            ::kill(program, SIGTERM);
            waitpid(program, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    void writeConfig(const std::string& json) { std::ofstream(home / ".config/ovrik/config.json") << json; }

    // Starts the program with HOME and the XDG folders in the temporary folder; true once it
    // listens on its single-instance socket, which it opens when launching is done and its keys
    // are grabbed (the lock file beside it is taken first thing, long before).
    bool startProgram() {
        std::vector<std::string> env;
        const std::set<std::string> replaced{"HOME",          "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                             "XDG_DATA_HOME", "XDG_CACHE_HOME",  "XDG_RUNTIME_DIR"};
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            if (!replaced.count(kv.substr(0, kv.find('='))))
                env.push_back(kv);
        }
        env.push_back("HOME=" + home.string());
        env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        env.push_back("XDG_STATE_HOME=" + (home / ".local/state").string());
        env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
        env.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
        env.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
        std::vector<char*> envp;
        for (auto& kv : env)
            envp.push_back(kv.data());
        envp.push_back(nullptr);
        std::string exe = OVRIK_BINARY_DIR "/src/ovrik";
        char* argv[] = {exe.data(), nullptr};
        if (posix_spawn(&program, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            return false;
        return test::XDesktop::waitFor(
            [&] { return fs::is_socket(test::XDesktop::instanceSocket(home / "runtime")); },
            std::chrono::seconds(15));
    }
    bool running() { return program > 0 && waitpid(program, nullptr, WNOHANG) == 0; }

    test::XDesktop desk;
    fs::path home;
    pid_t program = -1;
};

} // namespace

TEST_F(ProgramEndToEndTest, HeldApplicationChordCyclesXtermProcessesAndReleaseCrossesDesktops) {
    writeConfig(R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false, "hud-display-delay-ms": 100 },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})");
    // Three xterm processes, each alone on its desktop, there before the program: windows that
    // appear later reach its window list a moment after they do, and a chord pressed within that
    // moment rightly shows the list as it was.
    auto other = desk.spawnTestClient("ovrik-program-other", "OvrikProgramOther", {"ovrik-program-other"});
    auto a = desk.spawnXterm("ovrik-program-a", 0);
    auto b = desk.spawnXterm("ovrik-program-b", 1);
    auto c = desk.spawnXterm("ovrik-program-c", 2);
    desk.setDesktop(0);
    desk.activate(other.windows[0]);
    ASSERT_TRUE(desk.waitFor([&] { return desk.activeWindow() == other.windows[0]; }));
    ASSERT_TRUE(startProgram());

    // The second xterm was used last before the first.
    for (auto w : {c.window, b.window, a.window}) {
        desk.activate(w);
        ASSERT_TRUE(desk.waitFor([&] { return desk.activeWindow() == w; }));
    }
    ASSERT_EQ(desk.currentDesktop(), 0u);

    // Each hold shows the overlay, starts on the window used before the focused one and
    // activates the selection on release, on its own desktop.
    auto holdAndRelease = [&](int presses) {
        desk.xdotool({"keydown", "alt"});
        desk.xdotool({"key", "t"});
        bool shown = desk.waitFor([&] { return desk.showsWindowOf(program); });
        for (int i = 1; i < presses; ++i)
            desk.xdotool({"key", "t"});
        desk.xdotool({"keyup", "alt"});
        return shown;
    };
    auto lands = [&](const test::XDesktop::Client& x, uint32_t desktop) {
        return desk.waitFor(
            [&] { return desk.activeWindow() == x.window && desk.currentDesktop() == desktop; });
    };
    EXPECT_TRUE(holdAndRelease(1)) << "the overlay";
    EXPECT_TRUE(lands(b, 1)) << "desktop " << desk.currentDesktop();
    EXPECT_TRUE(holdAndRelease(1));
    EXPECT_TRUE(lands(a, 0)) << "desktop " << desk.currentDesktop();
    EXPECT_TRUE(holdAndRelease(2));
    EXPECT_TRUE(lands(c, 2)) << "desktop " << desk.currentDesktop();
    EXPECT_TRUE(running());
}

// A chord pressed as soon as the program is up already works: people press their chords right
// after logging in.
TEST_F(ProgramEndToEndTest, FirstChordPressedOnceTheProgramIsUpBringsTheApplicationForward) {
    writeConfig(R"({
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false,
               "center-mouse-cursor": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
})");
    auto other = desk.spawnTestClient("ovrik-first-other", "OvrikFirstOther", {"ovrik-first-other"});
    auto a = desk.spawnXterm("ovrik-first-a", 0);
    desk.setDesktop(0);
    desk.activate(other.windows[0]);
    ASSERT_TRUE(desk.waitFor([&] { return desk.activeWindow() == other.windows[0]; }));

    // Up means listening, which it does once its chords are grabbed (about 0.1 s after launch
    // here; bench/desktop_load.sh measures it): the very first press must already count.
    ASSERT_TRUE(startProgram());
    desk.xdotool({"key", "alt+t"});
    EXPECT_TRUE(desk.waitFor([&] { return desk.activeWindow() == a.window; }))
        << "the first chord did nothing; active window " << desk.activeWindow().value_or(0);
    EXPECT_TRUE(running());
}
