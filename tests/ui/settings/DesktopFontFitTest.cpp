// The settings window and its sheets in a desktop font larger than the toolkit's, as a theme tool
// sets it (DejaVu Sans 12), at the smallest and the default window size: no text is cut, no
// button lacks the room around its title, and nothing a layout places is drawn over its
// neighbour. Each is written to build/renders/ for people to look at.
#include "core/apps/SystemPermissions.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsLayout.h"
#include "core/spaces/SpaceManager.h"
#include "core/stats/SwitchStats.h"
#include "core/updates/UpdateChecker.h"
#include "core/windows/ElementSearch.h"
#include "platform/qt/gui/QtSystemAppearance.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimLocalKeyMonitor.h"
#include "platform/sim/SimLoginItems.h"
#include "platform/sim/SimSpaceNotices.h"
#include "platform/sim/SimUserDefaults.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "ui/design/LinkRow.h"
#include "ui/settings/AppBindingEditorView.h"
#include "ui/settings/ApplicationsSettingsView.h"
#include "ui/settings/DesktopEntryPicker.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SupportSettingsView.h"
#include "ui/updates/WhatsNewView.h"

#include "FitInspection.h"
#include "ServedSettings.h"
#include "SettingsFixture.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

struct DesktopFontFitTest : testing::Test, test::ServedSettings {

    void settle() {
        QApplication::processEvents();
        fixture.runtime->runDue();
        QApplication::processEvents();
    }

    std::unique_ptr<SettingsView> open(SettingsPane pane, QSize size) {
        auto view =
            std::make_unique<SettingsView>(fixture.services, std::string(SettingsPanes::info(pane).rawValue));
        view->resize(size);
        view->show();
        settle();
        return view;
    }

    // `window` shown as the user sees it, checked and written out.
    void expectFits(QWidget& window, const QString& name) {
        window.show();
        settle();
        EXPECT_EQ(test::unfitParts(window).join("; ").toStdString(), "") << name.toStdString();
        window.grab().save(QStringLiteral(OVRIK_BINARY_DIR) + "/renders/fit-" + name + ".png");
    }
};

constexpr QSize kSmallest(720, 500);
constexpr QSize kDefault(1040, 720);

// Every pane at both sizes, and the sheets the panes open: adding a shortcut (with its
// running-application picker beside "Browse…"), editing one, the list of installed applications,
// the question before a deletion and the release notes; in the toolkit's font and in the
// desktop's.
TEST_F(DesktopFontFitTest, EveryPaneAndSheetFitsInTheToolkitsFontAndTheDesktops) {
    for (double points : {0.0, 12.0}) {
        std::optional<test::DesktopFont> font;
        if (points > 0)
            font.emplace(points);
        const QString suffix = points > 0 ? "font12" : "toolkit";
        SCOPED_TRACE(suffix.toStdString());
        for (QSize size : {kSmallest, kDefault})
            for (SettingsPane pane : SettingsPanes::allCases) {
                const QString name = QStringLiteral("%1-%2x%3-%4")
                                         .arg(suffix)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(QString::fromUtf8(SettingsPanes::info(pane).rawValue.data()));
                SCOPED_TRACE(name.toStdString());
                auto view = open(pane, size);
                expectFits(*view, name);
            }
        auto view = open(SettingsPane::shortcuts, kSmallest);
        auto* pane = dynamic_cast<ApplicationsSettingsView*>(view->paneView());
        ASSERT_NE(pane, nullptr);

        view->addAppRequested().set(true);
        QPointer<AppBindingEditorView> add = pane->editorSheet();
        ASSERT_TRUE(add);
        expectFits(*add, "add-sheet-" + suffix);
        // The prompt whole, and "Browse…" beside it, not over it.
        EXPECT_LT(add->pickerButton()->geometry().right(), add->browseButton()->geometry().left());
        add->browseButton()->click();
        ASSERT_NE(add->entryPicker(), nullptr);
        expectFits(*add->entryPicker(), "browse-sheet-" + suffix);
        add->entryPicker()->reject();
        add->reject();
        settle();

        for (auto* edit : pane->findChildren<QAbstractButton*>())
            if (edit->accessibleName() == "Edit Files shortcut") {
                edit->click();
                break;
            }
        QPointer<AppBindingEditorView> editSheet = pane->editorSheet();
        ASSERT_TRUE(editSheet);
        expectFits(*editSheet, "edit-sheet-" + suffix);
        editSheet->reject();
        settle();

        QPointer<QMessageBox> confirm = confirmShortcutDeletion(
            "Files", [] {}, view.get());
        expectFits(*confirm, "delete-sheet-" + suffix);
        confirm->reject();
        settle();

        auto about = open(SettingsPane::support, kSmallest);
        auto* support = dynamic_cast<SupportSettingsView*>(about->paneView());
        ASSERT_NE(support, nullptr);
        support->whatsNewRow()->click();
        settle();
        QDialog* notes = support->whatsNewSheet();
        ASSERT_NE(notes, nullptr);
        expectFits(*notes, "whats-new-sheet-" + suffix);
        notes->reject();
        settle();
    }
}

} // namespace
} // namespace ovrik
