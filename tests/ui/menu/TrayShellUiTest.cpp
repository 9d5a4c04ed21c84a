/*
 * Checks the tray shell in two ways. First, status-menu rows run the delegate's actions and
 * onboarding opens and closes as a single window. Second, a tray that appears or vanishes is
 * passed at once both to the desktop facts and to the hint of a welcome window that is already
 * open. The second test drives tray changes through a fake presence whose watch callback it keeps
 * and then calls by hand.
 */
#include "ui/menu/TrayShellUi.h"

#include "ui/menu/StatusMenu.h"
#include "ui/onboarding/OnboardingWindowView.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

TEST(TrayShellUi, MenuRowsCallTheDelegateAndOnboardingIsOneWindow) {
    TrayShellUi ui("1.0");
    ui.updateStatusItem({true, 1, std::nullopt}); // before the item exists: nothing
    // statusMenu() stays null until createStatusItem has run, so the update above had no menu to
    // reach.
    EXPECT_EQ(ui.statusMenu(), nullptr);
    std::vector<std::string> calls;
    StatusMenuActions actions;
    actions.grantPermissions = [&] { calls.push_back("grant"); };
    actions.quit = [&] { calls.push_back("quit"); };
    ui.createStatusItem(actions);
    ui.updateStatusItem({false, 1, "2.0"});
    // Every enabled row that is not a separator is triggered, but only grant and quit were given
    // actions. The log therefore holds exactly those two, in the order the rows are triggered.
    for (auto* a : ui.statusMenu()->menu()->actions())
        if (!a->isSeparator() && a->isEnabled())
            a->trigger(); // rows without a delegate action do nothing
    EXPECT_EQ(calls, (std::vector<std::string>{"grant", "quit"}));

    // Three callbacks are wired: a null first one, one that records settings, and one that closes
    // through the shell itself.
    ui.wireOnboarding({nullptr, [&] { calls.push_back("settings"); }, [&] { ui.closeOnboarding(); }});
    EXPECT_FALSE(ui.isOnboardingVisible());
    ui.showOnboarding();
    EXPECT_TRUE(ui.isOnboardingVisible());
    ui.setOnboardingAccessibilityGranted(true);
    EXPECT_TRUE(ui.onboardingAccessibilityGranted());
    ui.closeOnboarding();
    EXPECT_FALSE(ui.isOnboardingVisible());
}

// A tray that comes or goes is told at once to what names the tray: the settings panes, through
// the desktop's facts, and the welcome window's hint, open all along.
TEST(TrayShellUi, ATrayThatComesOrGoesIsToldAtOnce) {
    // This fake presence has available() report the present flag, while watch() keeps the callback
    // so the test can fire changes itself. Below, the flag and the call are always set together so
    // that the two agree.
    struct Presence : platform::TrayPresence {
        bool present = false;
        std::function<void(bool)> changed;
        bool available() override { return present; }
        void watch(std::function<void(bool)> c) override { changed = std::move(c); }
    };
    auto presence = std::make_shared<Presence>();
    auto facts = std::make_shared<DesktopFacts>();
    TrayShellUi ui("1.0", presence);
    ui.setDesktopFacts(facts);
    ui.setWindowManagerName([] { return std::optional<std::string>("Openbox"); });
    // Before any status item exists, the desktop facts hold no tray value at all.
    EXPECT_EQ(facts->tray(), std::nullopt);
    ui.createStatusItem({});
    // Creating the status item records the presence's current answer, which is false here.
    EXPECT_EQ(facts->tray(), false);
    ui.showOnboarding();
    ui.setOnboardingAccessibilityGranted(true);
    QLabel* hint = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* view = dynamic_cast<OnboardingWindowView*>(w))
            hint = view->findChild<QLabel*>("hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().contains("There is no system tray here")) << hint->text().toStdString();

    // createStatusItem must have registered a watcher, or there would be nothing to fire below.
    ASSERT_TRUE(presence->changed);
    presence->present = true;
    presence->changed(true);
    EXPECT_EQ(facts->tray(), true);
    EXPECT_TRUE(hint->text().contains("its icon in the system tray")) << hint->text().toStdString();
    presence->present = false;
    presence->changed(false);
    EXPECT_EQ(facts->tray(), false);
    EXPECT_TRUE(hint->text().contains("There is no system tray here")) << hint->text().toStdString();
    ui.closeOnboarding();
}

} // namespace
} // namespace ovrik
