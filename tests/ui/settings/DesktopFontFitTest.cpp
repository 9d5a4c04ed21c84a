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
#include "SettingsFixture.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <gtest/gtest.h>

namespace ovrik {
namespace {

platform::InstalledApplication entry(std::string id, std::string name) {
    return {id,    name, "/usr/share/applications/" + id + ".desktop", {"", ""}, {"/usr/bin/" + id}, "",
            false, false};
}

Config bound() {
    Config c;
    c.applications["Files"] = {"org.gnome.Nautilus", {"option", "f"}, true};
    c.applications["Firefox"] = {"firefox-esr", {"control", "option", "w"}, true};
    c.applications["Terminal"] = {"xterm", {"option", "t"}, false};
    c.spaces = {{1, {"control", "option", "1"}, true},
                {2, {"control", "option", "2"}, true},
                {7, {"control", "option", "7"}, true}};
    c.palette.excludedBundleIds = {"org.gnome.Nautilus"};
    return c;
}

// Every pane's services over a simulated desktop with four desktops, three bindings and a few
// switches counted, so that every kind of row shows.
struct DesktopFontFitTest : testing::Test {
    test::SettingsFixture fixture{bound()};
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(fixture.runtime);
    std::shared_ptr<sim::SimAccessibility> ax = std::make_shared<sim::SimAccessibility>(desktop);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();
    std::shared_ptr<sim::SimUserDefaults> defaults = std::make_shared<sim::SimUserDefaults>();
    std::shared_ptr<sim::SimHttpClient> http = std::make_shared<sim::SimHttpClient>(*fixture.runtime);
    std::shared_ptr<SwitchStats> stats = std::make_shared<SwitchStats>(defaults, installed);

    DesktopFontFitTest() {
        desktop->addDisplay("display-main", {11, 12, 13, 14});
        for (auto [id, name] : {std::pair{"org.gnome.Nautilus", "Files"}, std::pair{"firefox-esr", "Firefox"},
                                std::pair{"xterm", "XTerm"}})
            installed->add(entry(id, name));
        for (int i = 0; i < 9; ++i)
            stats->record(i < 5 ? "firefox-esr" : i < 8 ? "xterm" : "org.gnome.Nautilus");
        auto& s = fixture.services;
        s.stats = stats;
        s.updates = std::make_shared<UpdateChecker>(
            *fixture.runtime, http, defaults,
            UpdateChecker::Environment{"1.0.0", "https://downloads.example/latest.json", "", "Linux 6.1"});
        s.permissions = std::make_shared<SystemPermissions>(ax);
        s.loginItems = std::make_shared<sim::SimLoginItems>();
        s.installedApplications = installed;
        s.workspace = workspace;
        s.desktops = std::make_shared<SpaceManager>(
            std::make_shared<sim::SimWindowServer>(desktop), std::make_shared<sim::SimDisplays>(desktop),
            workspace, std::make_shared<ElementSearch>(ax, fixture.runtime->clock()),
            fixture.runtime->clock(), 1);
        s.spaceNotices = std::make_shared<sim::SimSpaceNotices>(desktop);
        s.localKeys = std::make_shared<sim::SimLocalKeyMonitor>();
        s.clipboard = std::make_shared<sim::SimClipboard>();
        s.systemAppearance = std::make_shared<qt::QtSystemAppearance>();
        s.runtime = fixture.runtime.get();
    }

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
