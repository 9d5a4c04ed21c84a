#include "ui/onboarding/OnboardingWindowView.h"

#include "core/shell/OnboardingController.h"
#include "ui/design/GradientButton.h"
#include "ui/design/RenderToPng.h"

#include "../design/DesktopLook.h"
#include "../design/ReadableTexts.h"
#include "../settings/FitInspection.h"
#include "../settings/PaneInspection.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>
#include <optional>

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
    // 460 wide, or as much wider as the state and its buttons side by side need.
    EXPECT_GE(view->width(), 460);
    EXPECT_LE(view->width(), 500);
    EXPECT_EQ(text("footer"), "Waiting for a window manager…");
    EXPECT_TRUE(text("detail").startsWith("None found on this display.")) << text("detail").toStdString();
    EXPECT_EQ(view->defaultButton()->text(), "Close");
    test::renderToPng(*view, "onboarding_waiting");

    controller.viewModel().setWindowManager("Openbox");
    controller.viewModel().setAccessibilityGranted(true);
    EXPECT_EQ(text("footer"), "Ovrik is active");
    EXPECT_TRUE(text("detail").startsWith("Found: Openbox.")) << text("detail").toStdString();
    EXPECT_TRUE(
        text("hint").startsWith("You're all set. Ovrik keeps running with its icon in the system tray"));
    EXPECT_EQ(view->defaultButton()->text(), "Done");
    test::renderToPng(*view, "onboarding_granted");

    controller.viewModel().setTrayAvailable(false);
    EXPECT_TRUE(text("hint").contains("start ovrik again to open its settings"))
        << text("hint").toStdString();
    test::renderToPng(*view, "onboarding_granted_no_tray");
}

// Both states speak Linux: a window manager, not an accessibility grant; the kit's buttons only,
// and none that can grant nothing.
TEST_F(OnboardingWindowTest, SaysWhatLinuxNeedsInItsOwnWords) {
    controller.show();
    for (bool granted : {false, true}) {
        controller.viewModel().setAccessibilityGranted(granted);
        for (const QString& t : test::userTexts(*view))
            EXPECT_EQ(test::foreignWords(t), QStringList()) << t.toStdString();
        EXPECT_TRUE(test::userTexts(*view).join(" ").contains("EWMH"));
        for (auto* b : view->findChildren<QPushButton*>()) {
            EXPECT_NE(dynamic_cast<GradientButton*>(b), nullptr) << b->text().toStdString();
            EXPECT_TRUE(b->isHidden() || b->text() == "Open Ovrik Settings" || b == view->defaultButton())
                << b->text().toStdString();
        }
    }
    EXPECT_FALSE(view->findChild<QPushButton*>("openSettings")->toolTip().isEmpty());
}

// Labels whose text does not fit the height they were given: a wrapped text cut at its top and
// bottom, or any label reaching past its parent.
QStringList cutTexts(QWidget& root) {
    QStringList out;
    for (auto* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->text().isEmpty())
            continue;
        const int needs =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        const QRect inParent = label->geometry();
        if (label->height() < needs || !label->parentWidget()->rect().contains(inParent))
            out << QStringLiteral("\"%1\" %2 px of %3")
                       .arg(label->text().left(30))
                       .arg(label->height())
                       .arg(needs);
    }
    return out;
}

// The window manager comes and goes while the window is open: each time the window takes the
// height its texts need, and no text is cut.
TEST_F(OnboardingWindowTest, EveryTextFitsAsTheWindowManagerComesAndGoes) {
    controller.show();
    auto& model = controller.viewModel();
    for (bool granted : {false, true, false, true, false}) {
        SCOPED_TRACE(granted);
        model.setWindowManager(granted ? std::optional<std::string>("Openbox") : std::nullopt);
        model.setAccessibilityGranted(granted);
        QApplication::processEvents();
        EXPECT_EQ(cutTexts(*view).join("; ").toStdString(), "");
        // The state beside the buttons is a short line: it wraps only where the room beside them
        // is too small for it.
        auto* footer = view->findChild<QLabel*>("footer");
        EXPECT_LT(footer->height(), 2 * footer->fontMetrics().lineSpacing()) << footer->text().toStdString();
    }
    test::renderToPng(*view, "onboarding_window_manager_gone");
}

// In the toolkit's font and in a larger desktop font, waiting or found, with a tray or without:
// every text is whole, the state and its two buttons stand side by side without one drawn over
// another, each button with room around its title, and the state keeps to one line.
TEST(OnboardingWindowFit, EveryStateFitsInTheDesktopsFont) {
    for (double points : {0.0, 12.0}) {
        std::optional<test::DesktopFont> font;
        if (points > 0)
            font.emplace(points);
        SCOPED_TRACE(points);
        OnboardingWindowView* view = nullptr;
        OnboardingController controller{[&view](OnboardingViewModel& model) {
            auto window = std::make_unique<OnboardingWindowView>(model);
            view = window.get();
            return window;
        }};
        controller.show();
        ASSERT_TRUE(view);
        auto& model = controller.viewModel();
        for (bool tray : {true, false})
            for (bool found : {false, true}) {
                SCOPED_TRACE(std::string(found ? "found" : "waiting") + (tray ? ", tray" : ", no tray"));
                model.setTrayAvailable(tray);
                model.setWindowManager(found ? std::optional<std::string>("Openbox") : std::nullopt);
                model.setAccessibilityGranted(found);
                QApplication::processEvents();
                EXPECT_EQ(test::unfitParts(*view).join("; ").toStdString(), "");
                EXPECT_EQ(cutTexts(*view).join("; ").toStdString(), "");
                auto* footer = view->findChild<QLabel*>("footer");
                EXPECT_LT(footer->height(), 2 * footer->fontMetrics().lineSpacing())
                    << footer->text().toStdString();
                EXPECT_GE(view->width(), 460);
                if (!tray)
                    test::renderToPng(*view,
                                      QStringLiteral("onboarding_font_%1_%2")
                                          .arg(points > 0 ? "12" : "toolkit", found ? "found" : "waiting"));
            }
    }
}

// Every text of the window, the green of "Found" and "Ovrik is active" among them, reads at 4.5:1
// on what is drawn behind it, in light and dark desktop looks, waiting and found.
TEST(OnboardingWindowLook, EveryTextReadsInEveryLook) {
    for (test::Look which :
         {test::Look::light, test::Look::lightBlue, test::Look::dark, test::Look::darker}) {
        test::DesktopLook look(which);
        SCOPED_TRACE(test::lookName(which));
        OnboardingWindowView* view = nullptr;
        OnboardingController controller{[&view](OnboardingViewModel& model) {
            auto window = std::make_unique<OnboardingWindowView>(model);
            view = window.get();
            return window;
        }};
        controller.show();
        ASSERT_TRUE(view);
        for (bool granted : {false, true}) {
            controller.viewModel().setWindowManager(granted ? std::optional<std::string>("Openbox")
                                                            : std::nullopt);
            controller.viewModel().setAccessibilityGranted(granted);
            QApplication::processEvents();
            EXPECT_EQ(test::unreadableTexts(*view).join("; ").toStdString(), "") << "granted " << granted;
            test::renderToPng(
                *view,
                QStringLiteral("onboarding_%1_%2").arg(test::lookName(which), granted ? "found" : "waiting"));
        }
    }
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
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "settings", "close"}));
}

} // namespace
} // namespace ovrik
