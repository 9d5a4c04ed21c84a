#include "ui/menu/OwnWindowFocus.h"

#include "core/settings/SettingsPane.h"
#include "ui/menu/TrayShellUi.h"
#include "ui/onboarding/OnboardingWindowView.h"
#include "ui/settings/ApplicationsSettingsView.h"
#include "ui/settings/PaneWidgets.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowView.h"
#include "ui/settings/SupportSettingsView.h"
#include "ui/updates/QtUpdatePresenterUi.h"

#include "../settings/SettingsFixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace ovrik {
namespace {

// The windows the window manager was asked, for the user, to give the keyboard to.
struct RecordingOwnWindows : platform::OwnWindows {
    std::vector<uint64_t> asked;
    void bringForward(uint64_t nativeWindow) override { asked.push_back(nativeWindow); }
};

struct OwnWindowFocusTest : testing::Test {
    std::shared_ptr<RecordingOwnWindows> own = std::make_shared<RecordingOwnWindows>();
    OwnWindowFocus focus{own};

    long timesAsked(QWidget* window) const {
        return std::count(own->asked.begin(), own->asked.end(), static_cast<uint64_t>(window->winId()));
    }
    template <class T> static T* shownWindow(const QString& name = {}) {
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w);
                t && t->isVisible() && (name.isEmpty() || t->objectName() == name))
                return t;
        return nullptr;
    }
};

// The windows the program opens, each asked for as the user's own request when it shows: the
// alert that says a file could not be opened, the welcome window (shown again while it is open
// behind others too), what's new, an update alert, the settings window and its sheets, and the
// file dialogs.
TEST_F(OwnWindowFocusTest, EveryWindowTheProgramOpensTakesTheKeyboard) {
    TrayShellUi shell("1.0");
    shell.tellUser("Ovrik couldn't open its configuration file", "Open it in a text editor yourself.");
    QPointer<QMessageBox> told = shownWindow<QMessageBox>("ovrik-message");
    ASSERT_TRUE(told);
    EXPECT_EQ(timesAsked(told), 1);
    told->close();

    shell.showOnboarding();
    QWidget* welcome = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (dynamic_cast<OnboardingWindowView*>(w))
            welcome = w;
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(timesAsked(welcome), 1);
    shell.showOnboarding(); // already open, behind another application's window, say
    EXPECT_EQ(timesAsked(welcome), 2);
    shell.closeOnboarding();

    ui::QtUpdatePresenterUi updates;
    updates.showWhatsNewWindow();
    QWidget* whatsNew = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "What's New in Ovrik")
            whatsNew = w;
    ASSERT_NE(whatsNew, nullptr);
    EXPECT_EQ(timesAsked(whatsNew), 1);
    whatsNew->close();
    long alertAsked = -1;
    updates.onAlertShown = [&](QMessageBox& box) {
        alertAsked = timesAsked(&box);
        box.buttons().front()->click();
    };
    updates.runModalAlert({"Ovrik 2.0 is available", "", {"View Release", "Later"}});
    EXPECT_EQ(alertAsked, 1);

    test::SettingsFixture fixture;
    fixture.store->update([](Config& c) {
        c.applications["Files"] = {"org.gnome.Nautilus", {"option", "f"}, true};
    });
    SettingsWindowView settings(fixture.services, nullptr);
    settings.setContent(std::string(SettingsPanes::info(SettingsPane::shortcuts).rawValue));
    settings.bringToFront();
    EXPECT_EQ(timesAsked(&settings), 1);
    auto* pane = dynamic_cast<ApplicationsSettingsView*>(settings.shell()->paneView());
    ASSERT_NE(pane, nullptr);
    settings.shell()->addAppRequested().set(true);
    ASSERT_NE(pane->editorSheet(), nullptr);
    EXPECT_EQ(timesAsked(pane->editorSheet()), 1);
    pane->editorSheet()->reject();
    QPointer<QMessageBox> confirm = confirmShortcutDeletion(
        "Files", [] {}, &settings);
    EXPECT_EQ(timesAsked(confirm), 1);
    confirm->reject();

    QFileDialog dialog(&settings, "Import Settings");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.open();
    EXPECT_EQ(timesAsked(&dialog), 1);
    dialog.reject();
    settings.close();
}

// What is not a window of that kind never asks: a menu, a tool window such as the search
// switcher, a window the window manager does not manage such as the overlay, one that shows
// without taking the focus, and the controls inside a window.
TEST_F(OwnWindowFocusTest, MenusToolWindowsAndOverlaysLeaveTheKeyboardAlone) {
    QMenu menu;
    menu.addAction("Settings\u2026");
    menu.popup(QPoint(10, 10));
    QWidget tool(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    tool.show();
    QWidget overlay(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    overlay.show();
    QWidget quiet(nullptr, Qt::Window);
    quiet.setAttribute(Qt::WA_ShowWithoutActivating);
    quiet.show();
    QWidget plain(nullptr, Qt::Window);
    auto* button = new QPushButton("OK", &plain);
    plain.show();
    button->hide();
    button->show();
    QApplication::processEvents();
    EXPECT_EQ(own->asked, std::vector<uint64_t>{static_cast<uint64_t>(plain.winId())});
    menu.close();
}

} // namespace
} // namespace ovrik
