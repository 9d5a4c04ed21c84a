/*
 * Checks that the Linux crash reporter stays inert without an endpoint, and otherwise installs the
 * crash handler, sends the waiting reports at start and deletes a report only once the server
 * takes it. Each test starts with two reports on disk, one complete and one cut short. A simulated
 * HTTP client answers the requests, and the reporter handles an answer only when the simulated
 * runtime runs its due work.
 */
#include "platform/linux/LinuxCrashReporter.h"

#include "platform/linux/CrashHandler.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimRuntime.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace ovrik::linux_ {
namespace {

using sim::SimHttpClient;

class LinuxCrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder);
        // A complete report has one field per line, and its repeated breadcrumb and frame lines
        // become JSON arrays in the request body.
        std::ofstream(folder + "/crash-1700000000-42.txt")
            << "ovrik-crash 1\nrelease ovrik@1.0.0+3\nenvironment release\nsignal 11\n"
               "breadcrumb info app App.launched\nframe ovrik+0x1f2e\nframe libc.so.6+0x3a0\n";
        std::ofstream(folder + "/crash-1700000001-43.txt")
            << "ovrik-crash 1\nrelease ovrik@1.0.0+3\n"; // cut short
    }
    // The handler is installed for the whole process, so each test removes it and the next test
    // starts with none.
    void TearDown() override { CrashHandler::uninstall(); }

    platform::CrashReporterOptions options(std::string endpoint = "https://crash.example/api/1") {
        platform::CrashReporterOptions o;
        o.endpoint = std::move(endpoint);
        o.release = "ovrik@1.0.0+4";
        o.environment = "release";
        return o;
    }
    size_t pending() const { return CrashHandler::pendingReports(folder).size(); }

    // Declaration order matters here: folder is built from home, and http from runtime.
    test::TempHome home;
    std::string folder = home.file("crashes");
    sim::SimRuntime runtime;
    std::shared_ptr<SimHttpClient> http = std::make_shared<SimHttpClient>(runtime);
};

TEST_F(LinuxCrashReporterTest, AnEmptyEndpointKeepsEverythingInert) {
    auto reporter = std::make_shared<LinuxCrashReporter>(folder, http);
    reporter->start(options(""));
    EXPECT_FALSE(CrashHandler::isInstalled());
    EXPECT_TRUE(http->requests().empty());
    EXPECT_EQ(pending(), 2u);
}

TEST_F(LinuxCrashReporterTest, WaitingReportsAreSentAtStartAndRemovedOnceTaken) {
    // With 500 the complete report stays on disk; with 201 it is removed. So the second pass sends
    // that same report again.
    for (int status : {500, 201}) {
        SCOPED_TRACE(status);
        auto reporter = std::make_shared<LinuxCrashReporter>(folder, http);
        reporter->start(options());
        EXPECT_TRUE(CrashHandler::isInstalled());
        ASSERT_TRUE(http->respond(SimHttpClient::ok("", status)));
        runtime.runDue();
        EXPECT_EQ(pending(), status == 201 ? 0u : 1u); // the cut-short one is dropped unsent
        reporter->close();
        EXPECT_FALSE(CrashHandler::isInstalled());
    }
    // Two requests in all, one per pass, because the cut-short report is never sent.
    ASSERT_EQ(http->requests().size(), 2u);
    const auto& request = http->requests()[1];
    EXPECT_EQ(request.url, "https://crash.example/api/1");
    // The release comes from the report file (+3), not from the reporter's options (+4).
    EXPECT_EQ(nlohmann::json::parse(request.body), nlohmann::json::parse(R"({
        "release": "ovrik@1.0.0+3", "environment": "release", "signal": 11,
        "breadcrumbs": ["info app App.launched"], "frames": ["ovrik+0x1f2e", "libc.so.6+0x3a0"]})"));
}

} // namespace
} // namespace ovrik::linux_
