#include "platform/linux/PosixProcessLauncher.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace ovrik::linux_ {
namespace {

TEST(PosixProcessLauncher, StartsWithAnArgumentListAndNoShell) {
    test::TempHome home;
    // A file name a shell would split and expand; here it is one argument.
    const std::string target = home.file("a b; $(echo x)");
    PosixProcessLauncher launcher;
    ASSERT_TRUE(launcher.launch("touch", {target}));
    bool created = false;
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
}

} // namespace
} // namespace ovrik::linux_
