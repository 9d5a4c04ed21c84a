/*
 * Exercises the Qt update presenter. Modal alerts are driven from the onAlertShown hook, which
 * runs while the box is open and performs the clicks and key presses, and runModalAlert returns
 * the index of the button clicked. Other tests cover the lazily made What's New window and copying
 * text to the clipboard.
 */
#include "ui/updates/QtUpdatePresenterUi.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ovrik;

namespace {

QStringList buttonTexts(QMessageBox& box) {
    QStringList out;
    for (auto* b : box.buttons())
        out << b->text();
    return out;
}

// Compares button text with every '&' removed, so mnemonic markers don't block a match. Returns
// null when no button matches.
QAbstractButton* buttonNamed(QMessageBox& box, const QString& text) {
    for (auto* b : box.buttons())
        if (b->text().remove('&') == text)
            return b;
    return nullptr;
}

} // namespace

TEST(QtUpdatePresenterUi, AlertWithChoicesClosesOnlyThroughAButton) {
    ui::QtUpdatePresenterUi ui;
    bool stayedOpen = false;
    QStringList shownTexts;
    QStringList buttons;
    // Inside the hook, the test saves a render and collects every non-empty label. It then tries
    // Escape and close(), after which the box must still be visible, before clicking the second
    // button to end the run.
    ui.onAlertShown = [&](QMessageBox& box) {
        buttons = buttonTexts(box);
        const QString dir = QString(OVRIK_BINARY_DIR) + "/tests/ui/updates";
        QDir().mkpath(dir);
        EXPECT_TRUE(box.grab().save(dir + "/UpdateAlert.png"));
        for (auto* label : box.findChildren<QLabel*>())
            if (!label->text().isEmpty()) {
                shownTexts << label->text();
                // Markup in the message must show literally and links must never open, so the
                // title and detail appear as their raw strings.
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
                EXPECT_FALSE(label->openExternalLinks());
            }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
        box.close();
        QApplication::processEvents();
        stayedOpen = box.isVisible();
        buttonNamed(box, "Copy brew Command")->click();
    };
    const int response = ui.runModalAlert({"Ovrik <b>1.5.0</b> is available",
                                           "Couldn't connect to <a href=\"https://x.example\">x</a>",
                                           {"View Release", "Copy brew Command", "Skip This Version"}});
    EXPECT_TRUE(stayedOpen);
    // Index 1 is the position of "Copy brew Command" in the choices given.
    EXPECT_EQ(response, 1);
    EXPECT_EQ(buttons.size(), 3);
    for (const char* b : {"View Release", "Copy brew Command", "Skip This Version"})
        EXPECT_TRUE(buttons.contains(b)) << b;
    EXPECT_TRUE(shownTexts.contains("Ovrik <b>1.5.0</b> is available"));
    EXPECT_TRUE(shownTexts.contains("Couldn't connect to <a href=\"https://x.example\">x</a>"));
}

TEST(QtUpdatePresenterUi, ButtonsAnswerInTheirOrder) {
    ui::QtUpdatePresenterUi ui;
    const std::vector<std::string> titles = {"View Release", "Copy brew Command", "Skip This Version"};
    // Each pass clicks the i-th button and expects i back, and the first choice is the default
    // every time.
    for (int i = 0; i < 3; ++i) {
        ui.onAlertShown = [&](QMessageBox& box) {
            EXPECT_EQ(box.defaultButton(), buttonNamed(box, "View Release"));
            buttonNamed(box, QString::fromStdString(titles[i]))->click();
        };
        EXPECT_EQ(ui.runModalAlert({"m", "i", titles}), i);
    }
    // Without buttons of its own the alert has the single default one; Escape answers it too.
    ui.onAlertShown = [&](QMessageBox& box) {
        EXPECT_EQ(box.buttons().size(), 1);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
    };
    // With an empty choice list, the alert still answers 0 through its single button.
    EXPECT_EQ(ui.runModalAlert({"You're up to date", "Ovrik 1.0.0 is the latest version.", {}}), 0);
}

// The window is null until first shown and is 460 × 460. Its button hides it, and showing again
// reuses the same widget.
TEST(QtUpdatePresenterUi, WhatsNewWindowIsMadeOnceAndHiddenByDone) {
    ui::QtUpdatePresenterUi ui;
    EXPECT_EQ(ui.whatsNewWindow(), nullptr);
    ui.showWhatsNewWindow();
    QWidget* window = ui.whatsNewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "What's New in Ovrik");
    EXPECT_EQ(window->size(), QSize(460, 460));
    window->findChild<QPushButton*>()->click();
    EXPECT_FALSE(window->isVisible());
    ui.showWhatsNewWindow();
    EXPECT_EQ(ui.whatsNewWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST(QtUpdatePresenterUi, CopiesPlainText) {
    ui::QtUpdatePresenterUi ui;
    // Seeds the clipboard so the check tells a real overwrite from leftover text.
    QGuiApplication::clipboard()->setText("before");
    ui.copyToPasteboard("brew upgrade --cask ovrik");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "brew upgrade --cask ovrik");
}
