#include "ui/onboarding/OnboardingWindowView.h"

#include "core/shell/OnboardingController.h"
#include "ui/design/GradientButton.h"
#include "ui/design/RenderToPng.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

struct OnboardingWindowTest : testing::Test {
    OnboardingWindowView* view = nullptr;
    OnboardingController controller{[this](OnboardingViewModel& model) {
        auto window = std::make_unique<OnboardingWindowView>(model);
        view = window.get();
        return window;
    }};
    std::vector<std::string> calls;

    void SetUp() override {
        auto& model = controller.viewModel();
        model.onGrant = [this](Permission) { calls.push_back("grant"); };
        model.onOpenSettings = [this] { calls.push_back("settings"); };
        model.onClose = [this] {
            calls.push_back("close");
            controller.close();
        };
    }
    QString text(const char* name) { return view->findChild<QLabel*>(name)->text(); }
};

TEST_F(OnboardingWindowTest, WaitingThenGrantedWhileOpen) {
    controller.show();
    ASSERT_TRUE(view);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(view->windowTitle(), "Welcome to Ovrik");
    EXPECT_EQ(view->width(), 460);
    EXPECT_EQ(text("footer"), "Waiting for permissions…");
    EXPECT_EQ(view->defaultButton()->text(), "Close");
    test::renderToPng(*view, "onboarding_waiting");

    controller.viewModel().setAccessibilityGranted(true);
    EXPECT_EQ(text("footer"), "Ovrik is active");
    EXPECT_TRUE(text("hint").startsWith("You're all set."));
    EXPECT_EQ(view->defaultButton()->text(), "Done");
    test::renderToPng(*view, "onboarding_granted");
}

TEST_F(OnboardingWindowTest, ButtonsAndReturnKey) {
    controller.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    EXPECT_FALSE(controller.isVisible());
    controller.show();
    EXPECT_TRUE(controller.isVisible());
    view->findChild<QPushButton*>("openSettings")->click();
    EXPECT_FALSE(controller.isVisible());
    controller.show();
    for (auto* b : view->findChildren<GradientButton*>())
        if (b->text() == "Grant…")
            b->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "settings", "close", "grant"}));
}

} // namespace
} // namespace ovrik
