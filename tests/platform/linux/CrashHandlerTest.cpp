/*
 * Tests the crash handler by forking children that die of a signal after CrashHandler::install,
 * then reading the one report the handler leaves in the crashes folder. Reports are read back
 * through CrashHandler::parse and checked for the release and environment given to install, the
 * signal number, the breadcrumbs added before the crash, and the stack frames. Each frame must be
 * a bare file name plus a hex offset, and the report text must contain neither the home path nor
 * the user's login name. The fixture uninstalls the handler after every test, so it does not stay
 * active for later tests in the same process.
 */
#include "platform/linux/CrashHandler.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace ovrik::linux_ {
namespace {

// Reads the whole file; a missing file gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Installs the handler here, then lets a forked child die of `crash`; returns the child's status.
int crashChild(void (*crash)()) {
    // The child inherits the installed handler and the breadcrumbs, while the parent stays alive
    // to read the report.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The _exit after this call runs only if crash returns; the child would then exit normally
        // and WIFSIGNALED would fail.
        crash();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

class CrashHandlerTest : public ::testing::Test {
protected:
    void TearDown() override { CrashHandler::uninstall(); }
    test::TempHome home;
    // The folder lies inside the temporary home, so reports from different tests never mix.
    std::string folder = home.file(".local/state/ovrik/crashes");
};

TEST_F(CrashHandlerTest, AFatalSignalLeavesAReportAndStillEndsTheProcess) {
    struct Case {
        const char* name;
        void (*crash)();
        int signal;
    };
    const Case cases[] = {
        {"segmentation fault", [] { ::raise(SIGSEGV); }, SIGSEGV},
        {"abort", [] { std::abort(); }, SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports from the previous case are deleted, so exactly one report is expected
        // afterwards.
        for (const auto& old : CrashHandler::pendingReports(folder))
            std::remove(old.c_str());
        ASSERT_TRUE(CrashHandler::install(folder, "ovrik@1.2.3+4", "release"));
        CrashHandler::addBreadcrumb("info app App.launched");
        CrashHandler::addBreadcrumb("info app Switcher.shown");
        const int status = crashChild(c.crash);
        CrashHandler::uninstall();
        // The child must still end by the original signal rather than exit: the handler writes its
        // report and then lets the signal take effect.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const auto reports = CrashHandler::pendingReports(folder);
        ASSERT_EQ(reports.size(), 1u);
        const std::string text = readFile(reports[0]);
        const auto report = CrashHandler::parse(text);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->release, "ovrik@1.2.3+4");
        EXPECT_EQ(report->environment, "release");
        EXPECT_EQ(report->signal, c.signal);
        EXPECT_EQ(report->breadcrumbs,
                  (std::vector<std::string>{"info app App.launched", "info app Switcher.shown"}));
        ASSERT_FALSE(report->frames.empty());
        // A frame is a file name with no '/' or space, then "+0x" and a lowercase hex offset, for
        // example "ovrik_unit_tests+0x1a2b".
        const std::regex frame(R"([^/ ]+\+0x[0-9a-f]+)");
        bool sawTestProgram = false;
        for (const auto& f : report->frames) {
            EXPECT_TRUE(std::regex_match(f, frame)) << f;
            // rfind with position 0 is a prefix test: at least one frame must belong to the test
            // binary itself.
            sawTestProgram = sawTestProgram || f.rfind("ovrik_unit_tests+", 0) == 0;
        }
        EXPECT_TRUE(sawTestProgram);
        EXPECT_EQ(text.find(home.path()), std::string::npos);
        if (const passwd* user = ::getpwuid(::getuid())) {
            EXPECT_EQ(text.find(user->pw_name), std::string::npos);
        }
    }
}

TEST_F(CrashHandlerTest, OnlyTheLatestBreadcrumbsAreKept) {
    ASSERT_TRUE(CrashHandler::install(folder, "ovrik@1+1", "release"));
    // Adds capacity + 3 numbered breadcrumbs. Only the latest capacity are kept, so 0, 1 and 2 are
    // dropped: with a capacity of 4, crumbs 0 to 6 are added and 3 to 6 remain.
    for (int i = 0; i < CrashHandler::kBreadcrumbCapacity + 3; ++i)
        CrashHandler::addBreadcrumb("info app " + std::to_string(i));
    crashChild([] { ::raise(SIGSEGV); });
    CrashHandler::uninstall();
    const auto reports = CrashHandler::pendingReports(folder);
    ASSERT_EQ(reports.size(), 1u);
    const auto report = CrashHandler::parse(readFile(reports[0]));
    ASSERT_TRUE(report);
    ASSERT_EQ(report->breadcrumbs.size(), size_t(CrashHandler::kBreadcrumbCapacity));
    EXPECT_EQ(report->breadcrumbs.front(), "info app 3");
    EXPECT_EQ(report->breadcrumbs.back(),
              "info app " + std::to_string(CrashHandler::kBreadcrumbCapacity + 2));
}

// A report must start with "ovrik-crash 1" and include a signal line. The release line may be
// missing, but a text cut off before the signal is rejected.
TEST(CrashReportParse, RejectsWhatTheHandlerDidNotWrite) {
    EXPECT_FALSE(CrashHandler::parse(""));
    EXPECT_FALSE(CrashHandler::parse("something else\nsignal 11\n"));
    EXPECT_FALSE(CrashHandler::parse("ovrik-crash 1\nrelease ovrik@1+1\n")); // cut before the signal
    EXPECT_TRUE(CrashHandler::parse("ovrik-crash 1\nsignal 6\n"));
}

} // namespace
} // namespace ovrik::linux_
