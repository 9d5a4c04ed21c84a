/*
 * Checks that SystemPermissions reads the simulated accessibility trust flag afresh on every query
 * rather than remembering it. It also checks that request and openSettings reach the simulated
 * desktop's journal in call order, and pins the single permission case and its texts.
 */
#include "core/apps/SystemPermissions.h"
#include "platform/sim/SimAccessibility.h"

#include <gtest/gtest.h>

using namespace ovrik;

TEST(SystemPermissions, FollowsTheTrustGrantAndNeverCachesIt) {
    auto desktop = std::make_shared<sim::SimDesktop>(std::make_shared<sim::SimRuntime>());
    auto ax = std::make_shared<sim::SimAccessibility>(desktop);
    SystemPermissions permissions(ax);
    ax->setTrusted(false);
    EXPECT_FALSE(permissions.isGranted(Permission::accessibility));
    EXPECT_FALSE(permissions.allGranted());
    permissions.request(Permission::accessibility);
    // Requesting alone grants nothing here; the result changes only when the simulated trust flag
    // changes.
    EXPECT_FALSE(permissions.allGranted());
    ax->setTrusted(true);
    EXPECT_TRUE(permissions.isGranted(Permission::accessibility));
    EXPECT_TRUE(permissions.allGranted());
    permissions.openSettings(Permission::accessibility);
    EXPECT_EQ(desktop->journal(), (std::vector<std::string>{"promptForAccessibility", "openTrustSettings"}));
}

TEST(SystemPermissions, OnePermissionWithItsTexts) {
    ASSERT_EQ(PermissionInfo::allCases.size(), 1u);
    EXPECT_EQ(PermissionInfo::title(Permission::accessibility), "Window manager");
    EXPECT_EQ(PermissionInfo::explanation(Permission::accessibility),
              "Lets Ovrik list, focus and raise windows and switch desktops.");
}
