#include "platform/qt/gui/QtUrlOpener.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace ovrik::qt {
namespace {

// The address goes to the desktop's opener as one argument, and what the opener writes never
// reaches our standard output or error, where our log goes.
TEST(QtUrlOpener, HandsTheAddressToTheOpenerAndKeepsItsOutputOutOfOurs) {
    test::TempHome home;
    const std::string bin = home.file("bin");
    const std::string received = home.file("received");
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/xdg-open")
        << "#!/bin/sh\necho opener-out; echo opener-err >&2\nprintf '%s|%s' \"$#\" \"$1\" > '" << received
        << ".part' && mv '" << received << ".part' '" << received << "'\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string savedPath = std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + savedPath).c_str(), 1);

    QtUrlOpener opener;
    EXPECT_FALSE(opener.open("not an address"));
    EXPECT_FALSE(opener.open("relative/path"));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool opened = opener.open("https://example.org/a%20b?q=$(id);x");
    bool done = false;
    for (int i = 0; i < 500 && !done; ++i) {
        done = std::filesystem::exists(received);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ::setenv("PATH", savedPath.c_str(), 1);

    ASSERT_TRUE(opened);
    ASSERT_TRUE(done);
    std::stringstream text;
    text << std::ifstream(received).rdbuf();
    EXPECT_EQ(text.str(), "1|https://example.org/a%20b?q=$(id);x");
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

} // namespace
} // namespace ovrik::qt
