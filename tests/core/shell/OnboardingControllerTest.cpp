/*
 * Tests OnboardingController and OnboardingViewModel without a real window. The fixture builds the
 * controller with a factory that counts the windows it makes. Each window is a FakeWindow sharing
 * the fixture's presents counter, so a test can tell a new window from a reused one. Other tests
 * cover the view model's change signal, its button callbacks, and the static texts() function,
 * which picks wording and symbols from the granted flag, the manager name and whether a tray
 * exists.
 */
#include "core/shell/OnboardingController.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

// Window double: present counts into the fixture's counter and shows the window. close only hides
// it, so visibility follows the last call.
struct FakeWindow : OnboardingWindow {
    int* presents;
    bool visible = false;
    explicit FakeWindow(int* p) : presents(p) {}
    void present() override {
        ++*presents;
        visible = true;
    }
    void close() override { visible = false; }
    bool isVisible() const override { return visible; }
};

struct Onboarding : testing::Test {
    int made = 0, presents = 0;
    // The factory runs only when the controller needs a window, and made counts those runs. The
    // tests expect exactly one run across any number of shows.
    OnboardingController controller{[this](OnboardingViewModel&) {
        ++made;
        return std::make_unique<FakeWindow>(&presents);
    }};
};

TEST_F(Onboarding, OneWindowMadeOnFirstShowAndReused) {
    EXPECT_FALSE(controller.isVisible());
    controller.close(); // nothing to close yet
    EXPECT_EQ(made, 0);
    controller.show();
    controller.show();
    EXPECT_EQ(made, 1);
    // Two shows present twice but make one window: the second show reuses the first window.
    EXPECT_EQ(presents, 2);
    EXPECT_TRUE(controller.isVisible());
    controller.close();
    EXPECT_FALSE(controller.isVisible());
    // After close, the same window is presented again rather than rebuilt, so made stays 1.
    controller.show();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(controller.isVisible());
}

TEST_F(Onboarding, GrantChangesTheStateOnceAndNotifies) {
    auto& model = controller.viewModel();
    int changes = 0;
    auto c = model.changed.connect([&] { ++changes; });
    EXPECT_FALSE(model.allGranted());
    // Setting false while already false, then true twice, changes the state once, so changed fires
    // once and changes ends at 1.
    model.setAccessibilityGranted(false);
    model.setAccessibilityGranted(true);
    model.setAccessibilityGranted(true);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(model.granted(Permission::accessibility));
    EXPECT_TRUE(model.allGranted());
}

TEST_F(Onboarding, ButtonsCallTheirCallbacksInOrder) {
    auto& model = controller.viewModel();
    model.pressGrant(Permission::accessibility); // absent callbacks do nothing
    model.pressOpenSettings();
    model.pressDone();
    std::vector<std::string> calls;
    model.onGrant = [&](Permission p) { calls.push_back("grant " + PermissionInfo::title(p)); };
    model.onOpenSettings = [&] { calls.push_back("settings"); };
    model.onClose = [&] { calls.push_back("close"); };
    model.pressGrant(Permission::accessibility);
    model.pressOpenSettings();
    model.pressDone();
    // Three presses give four entries with two closes after settings, so either pressOpenSettings
    // or pressDone also calls onClose. The accessibility permission's title is "Window manager".
    EXPECT_EQ(calls, (std::vector<std::string>{"grant Window manager", "settings", "close", "close"}));
}

TEST(OnboardingTexts, WaitingAndGrantedStates) {
    const auto waiting = OnboardingViewModel::texts(false);
    // The arguments are the granted flag, the manager name and whether a tray exists. The
    // one-argument form gives the waiting state.
    const auto granted = OnboardingViewModel::texts(true, "Openbox", true);
    EXPECT_EQ(waiting.rowSymbol, "exclamationmark.circle.fill");
    EXPECT_FALSE(waiting.rowGranted);
    EXPECT_EQ(waiting.rowDetail,
              "None found on this display. Ovrik reads and switches windows through a window "
              "manager that supports EWMH, such as Openbox, Xfwm4, KWin, Mutter, IceWM or Fluxbox.");
    EXPECT_EQ(
        waiting.hint,
        "Start one and Ovrik starts working at once, no restart needed. This window updates by itself.");
    EXPECT_EQ(waiting.hintSymbol, "info.circle");
    EXPECT_EQ(waiting.footer, "Waiting for a window manager…");
    EXPECT_EQ(waiting.footerSymbol, "");
    EXPECT_EQ(waiting.defaultButton, "Close");
    EXPECT_EQ(granted.rowSymbol, "checkmark.circle.fill");
    EXPECT_TRUE(granted.rowGranted);
    EXPECT_EQ(granted.rowDetail,
              "Found: Openbox. It supports EWMH, so Ovrik can read and switch your windows.");
    EXPECT_EQ(granted.hint,
              "You're all set. Ovrik keeps running with its icon in the system tray: click it for "
              "the menu and the settings. Close this window whenever you like.");
    EXPECT_EQ(granted.hintSymbol, "checkmark.circle");
    EXPECT_EQ(granted.footer, "Ovrik is active");
    EXPECT_EQ(granted.footerSymbol, "checkmark.seal.fill");
    EXPECT_EQ(granted.defaultButton, "Done");
}

TEST(OnboardingTexts, WhereOvrikLivesAndWhichManagerFollowTheFacts) {
    EXPECT_EQ(
        OnboardingViewModel::texts(true, "Openbox", false).hint,
        "You're all set. There is no system tray here, so Ovrik runs without an icon: start ovrik again to "
        "open its settings. Close this window whenever you like.");
    // A manager that answers the check without a name.
    EXPECT_EQ(
        OnboardingViewModel::texts(true, "", true).rowDetail,
        "Found: an unnamed window manager. It supports EWMH, so Ovrik can read and switch your windows.");
    // Waiting names no manager, whatever was seen before.
    EXPECT_EQ(OnboardingViewModel::texts(false, "Openbox", false), OnboardingViewModel::texts(false));
}

// The model is built outside the fixture. Each pair of equal sets emits once, so two distinct
// changes give 2.
TEST(OnboardingViewModel, ManagerAndTrayChangesRedrawOnce) {
    OnboardingViewModel model;
    int changes = 0;
    auto watch = model.changed.connect([&] { ++changes; });
    model.setWindowManager("Openbox");
    model.setWindowManager("Openbox");
    model.setTrayAvailable(false);
    model.setTrayAvailable(false);
    EXPECT_EQ(changes, 2);
    model.setAccessibilityGranted(true);
    // texts() without arguments reads the model's own granted flag, manager name and tray flag. It
    // matches the static form given the same facts.
    EXPECT_EQ(model.texts(), OnboardingViewModel::texts(true, "Openbox", false));
}

} // namespace
} // namespace ovrik
