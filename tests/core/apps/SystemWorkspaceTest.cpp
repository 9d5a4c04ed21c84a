#include "core/apps/SystemWorkspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {
struct Apps {
    std::shared_ptr<sim::SimRuntime> rt = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(rt);
    std::shared_ptr<sim::SimWorkspace> platformWorkspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();
    SystemWorkspace workspace{platformWorkspace, installed};
};
} // namespace

TEST(SystemWorkspace, RunningInstancesInThePlatformsOrderWithAbsentFieldsAbsent) {
    Apps a;
    EXPECT_TRUE(a.workspace.getRunningApplications("com.example.term").empty());
    a.desktop->addProcess(10, "com.example.term", "Terminal").icon =
        platform::IconRef{"utilities-terminal", ""};
    a.desktop->addProcess(11, "com.example.other", "Other");
    a.desktop->addProcess(12, "com.example.term", std::nullopt);
    a.desktop->setFrontmost(12);
    auto apps = a.workspace.getRunningApplications("com.example.term");
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].processIdentifier, 10);
    EXPECT_EQ(apps[0].localizedName, "Terminal");
    EXPECT_EQ(apps[0].icon->themeName, "utilities-terminal");
    EXPECT_FALSE(apps[0].isActive);
    EXPECT_EQ(apps[1].processIdentifier, 12);
    EXPECT_FALSE(apps[1].localizedName.has_value());
    EXPECT_FALSE(apps[1].icon.has_value());
    EXPECT_TRUE(apps[1].isActive);
}

TEST(SystemWorkspace, ActivateActsOnItsOwnInstanceUntilItExits) {
    Apps a;
    a.desktop->addProcess(10, "com.example.term", "Terminal");
    a.desktop->addProcess(12, "com.example.term", "Terminal");
    auto first = a.workspace.getRunningApplications("com.example.term").front();
    auto later = a.workspace.getRunningApplications("com.example.term");
    EXPECT_TRUE(first.activate());
    EXPECT_EQ(a.desktop->frontmost(), 10);
    a.desktop->exitProcess(10);
    EXPECT_FALSE(first.activate());
    EXPECT_TRUE(later[1].activate());
    EXPECT_EQ(a.desktop->journal(),
              (std::vector<std::string>{"activate pid=10", "activate pid=10", "activate pid=12"}));
}

TEST(SystemWorkspace, LaunchStartsTheInstalledEntrysArgumentListOnly) {
    Apps a;
    platform::InstalledApplication term;
    term.bundleId = "com.example.term";
    term.name = "Terminal";
    term.exec = {"/usr/bin/term", "--title", "a; rm -rf ~", "$(id)"};
    a.installed->add(term);
    platform::InstalledApplication broken;
    broken.bundleId = "com.example.broken";

    a.workspace.launchApplication("com.example.unknown");
    a.workspace.launchApplication("com.example.broken");
    a.workspace.launchApplication("/usr/bin/term");
    EXPECT_TRUE(a.platformWorkspace->launches().empty());

    a.workspace.launchApplication("com.example.term");
    ASSERT_EQ(a.platformWorkspace->launches().size(), 1u);
    EXPECT_EQ(a.platformWorkspace->launches().front(), term.exec); // each argument passed as it is
}

TEST(SystemWorkspace, TerminateAsksEachInstanceOnce) {
    Apps a;
    a.workspace.terminateApplications("com.example.term");
    EXPECT_TRUE(a.desktop->journal().empty());
    a.desktop->addProcess(10, "com.example.term", "Terminal");
    a.desktop->addProcess(11, "com.example.other", "Other");
    a.desktop->addProcess(12, "com.example.term", "Terminal");
    a.workspace.terminateApplications("com.example.term");
    EXPECT_EQ(a.desktop->journal(), (std::vector<std::string>{"terminate pid=10", "terminate pid=12"}));
}
