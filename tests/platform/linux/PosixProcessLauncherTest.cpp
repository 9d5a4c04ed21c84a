/*
 * Checks that the POSIX launcher runs programs from an argument list with no shell, and that it
 * explains in words why a program could not start. It also checks that a started program's output
 * stays off ours, that the program starts in a given folder, how a terminal command is built, and
 * that a watched program reports its exit status. Programs run on their own, so most tests poll in
 * 10 ms steps for a file the program writes.
 */
#include "platform/linux/PosixProcessLauncher.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ovrik::linux_ {
namespace {

TEST(PosixProcessLauncher, StartsWithAnArgumentListAndNoShell) {
    test::TempHome home;
    // A file name a shell would split and expand; here it is one argument.
    const std::string target = home.file("a b; $(echo x)");
    PosixProcessLauncher launcher;
    // If a shell ran this, the name would be split at the spaces and "a" would be created.
    ASSERT_TRUE(launcher.launch("touch", {target}));
    bool created = false;
    // Polls for up to 2 s (200 times 10 ms), because launch returns before the program has run.
    for (int i = 0; i < 200 && !created; ++i) {
        created = std::filesystem::exists(target);
        if (!created)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(created);
    EXPECT_FALSE(std::filesystem::exists(home.file("a")));
}

TEST(PosixProcessLauncher, AProgramThatCannotStartIsReported) {
    PosixProcessLauncher launcher;
    EXPECT_FALSE(launcher.launch("ovrik-no-such-program", {}));
    EXPECT_FALSE(launcher.launch("/nonexistent/program", {"x"}));
    struct Case {
        std::vector<std::string> argv;
        std::string why;
    };
    // A bare name is looked up on the PATH, and a name containing a slash is taken as a path. An
    // unexpanded "~" or "$" gets a hint. A file that exists but cannot run gives its strerror
    // text, and an empty list is refused.
    const Case cases[] = {
        {{"ovrik-no-such-program"}, "no program \"ovrik-no-such-program\" on the PATH"},
        {{"/nonexistent/program", "x"}, "no program at /nonexistent/program"},
        {{"~/bin/ovrik-no-such-program"},
         "no program at ~/bin/ovrik-no-such-program: a \u201c~\u201d is not expanded, so write the full "
         "path"},
        {{"$HOME/bin/ovrik-no-such-program"},
         "no program at $HOME/bin/ovrik-no-such-program: a \u201c$\u201d is not expanded, so write the full "
         "path"},
        {{"/dev/null"}, "cannot run \"/dev/null\": Permission denied"},
        {{}, "no program to run"},
    };
    for (const auto& c : cases) {
        auto started = PosixProcessLauncher::spawnDetached(c.argv);
        ASSERT_FALSE(started.has_value());
        EXPECT_EQ(started.error(), c.why);
    }
}

// What a started program writes never reaches our standard output or error, where our log goes.
TEST(PosixProcessLauncher, AStartedProgramsOutputIsNotOurs) {
    test::TempHome home;
    const std::string marker = home.file("done");
    const std::string script = "echo to-stdout; echo to-stderr >&2; touch '" + marker + "'";
    // Capturing starts before the spawn, so output that reached our streams would show up in the
    // captures.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PosixProcessLauncher::spawnDetached({"sh", "-c", script}).has_value());
    bool done = false;
    for (int i = 0; i < 500 && !done; ++i) {
        done = std::filesystem::exists(marker);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The echoes come before the touch, so anything they wrote to our streams is in the captures
    // once the marker exists.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

// A desktop entry's Path= is where the program starts; a folder that is not there is said as
// such, not as a missing program.
TEST(PosixProcessLauncher, AProgramStartsInTheFolderItIsGiven) {
    test::TempHome home;
    const std::string folder = home.file("work dir");
    std::filesystem::create_directories(folder);
    // "here" is a relative name, so it lands in folder only if the program starts there.
    ASSERT_TRUE(PosixProcessLauncher::spawnDetached({"sh", "-c", "pwd > here"}, folder).has_value());
    bool written = false;
    for (int i = 0; i < 500 && !written; ++i) {
        // The file exists before pwd writes to it, so the poll also waits for content.
        written =
            std::filesystem::exists(folder + "/here") && std::filesystem::file_size(folder + "/here") > 0;
        if (!written)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(written);
    std::ifstream in(folder + "/here");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, folder);
    // A missing folder is reported as a folder that cannot be entered, not as a missing program.
    auto missing = PosixProcessLauncher::spawnDetached({"true"}, home.file("gone"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "cannot start in " + home.file("gone") + ": No such file or directory");
}

TEST(PosixProcessLauncher, ATerminalIsTheOneTerminalNamesElseTheDesktops) {
    const std::vector<std::string> command{"top", "-d", "1"};
    // A named terminal is placed before "-e" and the command.
    EXPECT_EQ(PosixProcessLauncher::inTerminal(command, "kitty"),
              (std::vector<std::string>{"kitty", "-e", "top", "-d", "1"}));
    // A null or empty name falls back to x-terminal-emulator.
    for (const char* unset : {static_cast<const char*>(nullptr), ""})
        EXPECT_EQ(PosixProcessLauncher::inTerminal(command, unset),
                  (std::vector<std::string>{"x-terminal-emulator", "-e", "top", "-d", "1"}));
}

TEST(PosixProcessLauncher, AWatchedProgramReportsHowItEnded) {
    PosixProcessLauncher launcher;
    std::atomic<int> status{-1};
    // -1 means not ended yet; the callback gets the exit status, 3 here, and the wait is up to 5
    // s.
    ASSERT_TRUE(launcher.launch("sh", {"-c", "exit 3"}, [&](int s) { status = s; }));
    for (int i = 0; i < 500 && status == -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(status, 3);
    // A program that cannot start makes launch return false even with a callback given.
    EXPECT_FALSE(launcher.launch("ovrik-no-such-program", {}, [&](int s) { status = s; }));
}

} // namespace
} // namespace ovrik::linux_
