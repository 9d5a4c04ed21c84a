#include "ui/menu/TrayShellUi.h"

#include "ui/menu/StatusMenu.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

TEST(TrayShellUi, MenuRowsCallTheDelegateAndOnboardingIsOneWindow) {
    TrayShellUi ui("1.0");
    ui.updateStatusItem({true, 1, std::nullopt}); // before the item exists: nothing
    EXPECT_EQ(ui.statusMenu(), nullptr);
    std::vector<std::string> calls;
    StatusMenuActions actions;
    actions.grantPermissions = [&] { calls.push_back("grant"); };
    actions.quit = [&] { calls.push_back("quit"); };
    ui.createStatusItem(actions);
    ui.updateStatusItem({false, 1, "2.0"});
    for (auto* a : ui.statusMenu()->menu()->actions())
        if (!a->isSeparator() && a->isEnabled())
            a->trigger(); // rows without a delegate action do nothing
    EXPECT_EQ(calls, (std::vector<std::string>{"grant", "quit"}));

    ui.wireOnboarding({nullptr, [&] { calls.push_back("settings"); }, [&] { ui.closeOnboarding(); }});
    EXPECT_FALSE(ui.isOnboardingVisible());
    ui.showOnboarding();
    EXPECT_TRUE(ui.isOnboardingVisible());
    ui.setOnboardingAccessibilityGranted(true);
    EXPECT_TRUE(ui.onboardingAccessibilityGranted());
    ui.closeOnboarding();
    EXPECT_FALSE(ui.isOnboardingVisible());
}

} // namespace
} // namespace ovrik
