/*
 * Tests the Shortcuts pane of per-application bindings and the Search Switcher pane, along with
 * the binding editor sheet and the desktop-entry picker they open. ShortcutPanesTest puts
 * simulated installed applications, a desktop and workspace, a local key monitor and a held-chord
 * source into the fixture's services, then opens a pane with open<Pane>(). Key presses go through
 * the simulated monitor while a recorder is active, and results are read from the stored config
 * (fixture.saved()) and from the count of atomic config writes in the fixture's filesystem
 * journal. ShortcutRecording::isActive is global, so it is cleared around every test.
 */
#include "core/config/SettingsStore.h"
#include "core/settings/AppBindingEditor.h"
#include "core/settings/UnavailableShortcuts.h"
#include "core/shortcuts/ShortcutRecording.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimLocalKeyMonitor.h"
#include "platform/sim/SimWorkspace.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/PaneParts.h"
#include "ui/design/RenderToPng.h"
#include "ui/design/Tiles.h"
#include "ui/settings/AppBindingEditorView.h"
#include "ui/settings/ApplicationsSettingsView.h"
#include "ui/settings/DesktopEntryPicker.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/PaneWidgets.h"
#include "ui/settings/SearchSwitchSettingsView.h"
#include "ui/settings/SettingsView.h"

#include "PaneInspection.h"
#include "SettingsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace ovrik {
namespace {

namespace KF = platform::KeyFlags;
using Tokens = std::vector<std::string>;

// Installed applications that count the lookups reaching them.
struct CountingInstalled : sim::SimInstalledApplications {
    // Counts lookups per identifier. It is mutable because application() is const, and it lets a
    // test check that found icons are cached while misses are asked again.
    mutable std::map<std::string, int> asked;
    std::optional<platform::InstalledApplication> application(const std::string& id) const override {
        ++asked[id];
        return SimInstalledApplications::application(id);
    }
};

// Reports whatever list the test puts in held as chords another program holds. Tests must emit
// unavailableShortcutsChanged themselves after changing it.
struct HeldChords : UnavailableShortcuts {
    std::vector<ParsedShortcut> held;
    std::vector<ParsedShortcut> unavailableShortcuts() const override { return held; }
};

// Builds an installed entry whose desktop-file path and command are derived from the id. The entry
// added with noDisplay set never appears in the picker lists these tests check.
platform::InstalledApplication entry(std::string id, std::string name, bool noDisplay = false) {
    return {id,        name, "/usr/share/applications/" + id + ".desktop", {"", ""}, {"/usr/bin/" + id}, "",
            noDisplay, false};
}

// Collects non-empty label texts visible relative to w, so labels hidden inside the pane are left
// out.
QStringList texts(const QWidget& w) {
    QStringList out;
    for (auto* l : w.findChildren<QLabel*>())
        if (!l->text().isEmpty() && l->isVisibleTo(&w))
            out << l->text();
    return out;
}

struct ShortcutPanesTest : testing::Test {
    // Members initialize in declaration order, so fixture is built from config before installed,
    // desktop and the rest. The body then runs with all of them ready.
    explicit ShortcutPanesTest(const Config& config = Config{}) : fixture(config) {
        // Clears global recording state a previous test may have left set.
        ShortcutRecording::isActive = false;
        installed->add(entry("org.mozilla.firefox", "Firefox"));
        installed->add(entry("xterm", "XTerm"));
        installed->add(entry("org.example.mail", "Mail"));
        installed->add(entry("org.example.helper", "Helper", true));
        // The services are replaced before any pane is opened, since panes take them when they are
        // built.
        fixture.services.installedApplications = installed;
        fixture.services.workspace = workspace;
        fixture.services.localKeys = keys;
        fixture.services.unavailableShortcuts = held;
    }
    ~ShortcutPanesTest() override { ShortcutRecording::isActive = false; }

    test::SettingsFixture fixture;
    std::shared_ptr<CountingInstalled> installed = std::make_shared<CountingInstalled>();
    // desktop needs fixture.runtime, so fixture must stay declared above it.
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(fixture.runtime);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<sim::SimLocalKeyMonitor> keys = std::make_shared<sim::SimLocalKeyMonitor>();
    std::shared_ptr<HeldChords> held = std::make_shared<HeldChords>();
    // Keeps the open view alive; each open() replaces it and destroys the previous one.
    std::unique_ptr<SettingsView> view;

    // Returns null when the opened pane is not of type Pane, which callers check with ASSERT_NE.
    template <class Pane> Pane* open(SettingsPane pane) {
        view =
            std::make_unique<SettingsView>(fixture.services, std::string(SettingsPanes::info(pane).rawValue));
        view->resize(1040, 720);
        // Shown so that geometry and isVisible checks reflect a real layout.
        view->show();
        return dynamic_cast<Pane*>(view->paneView());
    }
    // Counts the journal entries that atomically wrote the config file, one per save, so tests can
    // compare counts before and after an action.
    size_t saves() const {
        return std::count(fixture.fs->journal().begin(), fixture.fs->journal().end(),
                          std::string("writeAtomically ") + test::SettingsFixture::kConfigPath);
    }
    // A failed ASSERT here returns only from this helper, not from the calling test.
    static void click(QWidget* w) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        ASSERT_NE(button, nullptr);
        button->click();
    }
};

// gamma names an id no entry has and has no chord. Beta is off with "cmd","K", and alpha is on
// with "command","k"; the tests expect these two spellings to be treated as the same chord.
Config threeBindings() {
    Config c;
    c.applications["gamma"] = {"org.example.gone", {}, true};
    c.applications["Beta"] = {"org.example.mail", {"cmd", "K"}, false};
    c.applications["alpha"] = {"org.mozilla.firefox", {"command", "k"}, true};
    return c;
}

struct ShortcutsPaneTest : ShortcutPanesTest {
    ShortcutsPaneTest() : ShortcutPanesTest(threeBindings()) {}
};

TEST_F(ShortcutPanesTest, WithoutBindingsTheEmptyStateOffersTheFirst) {
    auto* pane = open<ApplicationsSettingsView>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    // With no bindings the pane shows its empty state and an empty footer.
    EXPECT_TRUE(pane->showsEmptyState());
    EXPECT_TRUE(texts(*pane).contains("No shortcuts yet"));
    EXPECT_EQ(pane->footerText(), "");
    test::renderToPng(*view, "settings-shortcuts-empty");
    auto buttons = pane->findChildren<QPushButton*>();
    auto add =
        std::find_if(buttons.begin(), buttons.end(), [](auto* b) { return b->text() == "Add Shortcut"; });
    ASSERT_NE(add, buttons.end());
    (*add)->click();
    auto* sheet = pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    // 460 wide, or as much wider as its rows need: the picker's prompt whole beside "Browse…".
    EXPECT_GE(sheet->width(), 460);
    EXPECT_LT(sheet->pickerButton()->geometry().right(), sheet->browseButton()->geometry().left());
    EXPECT_EQ(sheet->titleLabel()->text(), "Add Shortcut");
    EXPECT_EQ(sheet->subtitleLabel()->text(), "Choose an application");
    EXPECT_EQ(sheet->pickerButton()->text(), "Choose a running app");
    EXPECT_FALSE(sheet->showsAppIcon());
    // AccentTile has no meta-object of its own, so findChild<AccentTile*> would take any widget.
    const auto widgets = sheet->findChildren<QWidget*>();
    EXPECT_TRUE(
        std::any_of(widgets.begin(), widgets.end(), [](QWidget* w) { return dynamic_cast<AccentTile*>(w); }));
    // Until a chord is recorded the recorder shows its empty-link look. Save stays disabled with
    // no application and no chord.
    EXPECT_EQ(sheet->recorder()->look(), InlineShortcutEditor::Look::emptyLink);
    EXPECT_TRUE(sheet->enabledSwitch()->isChecked());
    EXPECT_TRUE(sheet->warningTexts().isEmpty());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
}

// Thousands of bindings open as fast as a screenful: the rows are made as they scroll into view,
// in order, each as it would have been.
struct ManyBindingsPaneTest : ShortcutPanesTest {
    // Names are zero-padded to four digits so that sorted order matches number order: "app 0009"
    // comes before "app 0010". Every binding shares one chord, so every row carries a note.
    static Config many() {
        Config c;
        for (int i = 0; i < 300; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "app %04d", i);
            c.applications[name] = {"org.example.app" + std::to_string(i), {"control", "option", "F1"}, true};
        }
        return c;
    }
    ManyBindingsPaneTest() : ShortcutPanesTest(many()) {}
};

TEST_F(ManyBindingsPaneTest, RowsAreMadeAsTheyScrollIntoView) {
    auto* pane = open<ApplicationsSettingsView>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    // Lets the first lazily made batch of rows be built before counting.
    QApplication::processEvents();
    EXPECT_EQ(pane->footerText(), "300 shortcuts");
    const auto first = pane->rowNames();
    ASSERT_GT(first.size(), 10);
    EXPECT_LT(first.size(), 100) << "a screenful or so";
    EXPECT_EQ(first.front(), "app 0000");
    // The made rows are a prefix of the sorted list: with N rows made, the last is "app" followed
    // by N-1 padded.
    EXPECT_EQ(first.back(), QString::asprintf("app %04d", int(first.size() - 1)));
    auto* scroll = pane->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    auto* bar = scroll->verticalScrollBar();
    // Scrolls to the bottom again after each batch until every row is made. The 100-turn bound
    // makes a stuck pane fail instead of looping forever.
    for (int turn = 0; turn < 100 && pane->rowsNotMade() > 0; ++turn) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_EQ(pane->rowsNotMade(), 0u);
    const auto all = pane->rowNames();
    ASSERT_EQ(all.size(), 300);
    EXPECT_EQ(all.back(), "app 0299");
    // Dividers sit between rows, one fewer than the rows: 300 rows give 299, just as three rows
    // give 2.
    EXPECT_EQ(pane->findChildren<QWidget*>("divider").size(), 299);
    // A row made late is a whole row: its recorder, its notes (every binding shares the chord).
    EXPECT_NE(pane->recorder("app 0299"), nullptr);
    EXPECT_FALSE(pane->notes("app 0299").isEmpty());
    // Laid out as the first: as tall, nothing squeezed.
    EXPECT_EQ(pane->row("app 0299")->height(), pane->row("app 0000")->height());
    EXPECT_GE(pane->row("app 0299")->height(), pane->row("app 0299")->sizeHint().height());
}

TEST_F(ShortcutsPaneTest, RowsAreSortedWithNotesAndAFooter) {
    // The held chord equals alpha's, so alpha gets the held note.
    held->held = {*ParsedShortcut::parse({"command", "k"})};
    auto* pane = open<ApplicationsSettingsView>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    // Rows sort without regard to case: plain byte order would put "Beta" before "alpha".
    EXPECT_EQ(pane->rowNames(), (QStringList{"alpha", "Beta", "gamma"}));
    EXPECT_EQ(pane->footerText(), "3 shortcuts");
    EXPECT_EQ(pane->findChildren<QWidget*>("divider").size(), 2);
    // Both sides of a shared chord name the other, switched off or not; the held chord is noted
    // where the binding is on.
    EXPECT_EQ(pane->notes("alpha"),
              (QStringList{"Also used by \u201CBeta\u201D.", "Another program already uses this shortcut"}));
    EXPECT_EQ(pane->notes("Beta"), (QStringList{"Also used by \u201Calpha\u201D."}));
    // gamma has no chord, so it shares nothing and its recorder shows the empty look.
    EXPECT_EQ(pane->notes("gamma"), QStringList{});
    EXPECT_EQ(pane->recorder("gamma")->look(), InlineShortcutEditor::Look::emptyLink);
    // An identifier no installed application has shows the placeholder.
    EXPECT_NE(pane->row("gamma")->findChild<QWidget*>("placeholder"), nullptr);
    EXPECT_EQ(pane->row("alpha")->findChild<QWidget*>("placeholder"), nullptr);
    test::renderToPng(*view, "settings-shortcuts-rows");
    // The rows line up with the header, also once rebuilt.
    auto* header = view->findChild<QWidget*>("paneHeader");
    // Measures the row's left edge against the header's left edge, both mapped into the view.
    auto alignedWithHeader = [&] {
        const int headerLeft = header->mapTo(view.get(), QPoint(0, 0)).x();
        return pane->row("alpha")->mapTo(view.get(), QPoint(0, 0)).x() - headerLeft;
    };
    const int offset = alignedWithHeader();
    EXPECT_EQ(offset, 20);

    // The list follows every change; icons are looked up once each, misses every time.
    fixture.store->setApplicationShortcut({"control", "option", "b"}, "Beta");
    // Lets the rebuilt rows lay out before the offset is measured again.
    QApplication::processEvents();
    EXPECT_EQ(alignedWithHeader(), offset);
    // Beta's new chord no longer matches alpha's, so only the held note remains.
    EXPECT_EQ(pane->notes("alpha"), (QStringList{"Another program already uses this shortcut"}));
    // Across the rebuild a found id was asked once, while the unknown id was asked at each build:
    // 2 times.
    EXPECT_EQ(installed->asked["org.mozilla.firefox"], 1);
    EXPECT_EQ(installed->asked["org.example.gone"], 2);
    fixture.store->removeApplication("gamma");
    EXPECT_EQ(pane->rowNames(), (QStringList{"alpha", "Beta"}));
    EXPECT_EQ(pane->footerText(), "2 shortcuts");
    held->held.clear();
    // Raised by hand, since HeldChords never emits it itself.
    held->unavailableShortcutsChanged.emit();
    EXPECT_EQ(pane->notes("alpha"), QStringList{});
    fixture.store->removeApplication("Beta");
    // One binding gives the singular "1 shortcut".
    EXPECT_EQ(pane->footerText(), "1 shortcut");
    fixture.store->removeApplication("alpha");
    EXPECT_TRUE(pane->showsEmptyState());
}

TEST_F(ShortcutsPaneTest, RowsRecordSwitchAndDeleteInPlace) {
    auto* pane = open<ApplicationsSettingsView>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    // A chord recorded on a switched-off binding is stored, and the binding stays off.
    click(pane->recorder("Beta")->control());
    EXPECT_TRUE(ShortcutRecording::isActive);
    // The press is swallowed while recording, and control|shift with "b" is stored on Beta with
    // its enabled flag kept false.
    EXPECT_EQ(keys->press(11, "b", KF::control | KF::shift), platform::KeyVerdict::swallow);
    EXPECT_EQ(fixture.saved().applications.at("Beta"),
              (ApplicationConfig{"org.example.mail", {"control", "shift", "b"}, false}));
    EXPECT_FALSE(ShortcutRecording::isActive);
    // Beta's chord changed, so alpha no longer shares one and loses its note.
    EXPECT_EQ(pane->notes("alpha"), QStringList{});

    auto* toggle = pane->row("alpha")->findChild<GradientSwitch*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->accessibleName(), "Enable alpha shortcut");
    toggle->click();
    EXPECT_FALSE(fixture.saved().applications.at("alpha").enabled);

    // Delete asks first; Cancel keeps, "Delete “alpha”" removes.
    auto buttonsOf = [&](const std::string& name) {
        std::map<QString, SymbolButton*> out;
        for (auto* b : pane->row(name)->findChildren<SymbolButton*>())
            out[b->accessibleName()] = b;
        return out;
    };
    buttonsOf("alpha").at("Delete alpha shortcut")->click();
    auto* box = pane->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete this shortcut?");
    EXPECT_EQ(box->informativeText(), "The shortcut binding for \u201Calpha\u201D will be removed.");
    QStringList labels;
    for (auto* b : box->buttons())
        labels << b->text();
    EXPECT_EQ(labels.size(), 2);
    EXPECT_TRUE(labels.contains("Delete \u201Calpha\u201D"));
    EXPECT_TRUE(labels.contains("Cancel"));
    const size_t before = saves();
    for (auto* b : box->buttons())
        if (b->text() == "Cancel")
            b->click();
    // Cancel must close the confirmation without writing the config.
    EXPECT_EQ(saves(), before);
    EXPECT_EQ(fixture.saved().applications.count("alpha"), 1u);
    buttonsOf("alpha").at("Delete alpha shortcut")->click();
    // The confirmation has just two buttons, so this clicks only the delete button.
    for (auto* b : pane->deleteConfirmation()->buttons())
        if (b->text() != "Cancel")
            b->click();
    EXPECT_EQ(fixture.saved().applications.count("alpha"), 0u);
    EXPECT_EQ(pane->rowNames(), (QStringList{"Beta", "gamma"}));

    // Edit opens the sheet on the stored binding.
    buttonsOf("Beta").at("Edit Beta shortcut")->click();
    auto* sheet = pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Edit Shortcut");
    // The context holds the name, the identifier, the chord, the enabled flag and the original
    // name. The original name lets a later rename remove the old entry.
    EXPECT_EQ(sheet->editor().context,
              (EditorContext{"Beta", "org.example.mail", {"control", "shift", "b"}, false, "Beta"}));
    EXPECT_TRUE(sheet->showsAppIcon());
    EXPECT_TRUE(sheet->warningTexts().isEmpty());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
}

TEST_F(ShortcutsPaneTest, TheSheetPicksAnAppWarnsAndSavesARenameOnce) {
    desktop->addProcess(31, "xterm", "XTerm");
    desktop->addProcess(32, "org.mozilla.firefox", "Firefox");
    // The test's own process is added as running; the picker must leave it out, listing only the
    // other two.
    desktop->addProcess(static_cast<int32_t>(QCoreApplication::applicationPid()), "ovrik", "Ovrik");
    auto* pane = open<ApplicationsSettingsView>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    // Raising the request opens the sheet, and the pane lowers the flag at once.
    view->addAppRequested().set(true);
    EXPECT_FALSE(view->addAppRequested().value());
    auto* sheet = pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->pickerItems(), (QStringList{"Firefox", "XTerm"}));
    // Index 1 is the second of the name-sorted items.
    sheet->choosePickerItem(1);
    EXPECT_EQ(sheet->nameField()->text(), "XTerm");
    EXPECT_EQ(sheet->bundleIdField()->text(), "xterm");
    EXPECT_TRUE(sheet->showsAppIcon());
    // An application alone is not enough: Save waits for a chord.
    EXPECT_FALSE(sheet->saveButton()->isEnabled());

    // Recording Control+Q: a common chord, shown but not blocking.
    click(sheet->recorder()->control());
    // Control with "q" warns as a common chord but leaves Save enabled.
    keys->press(12, "q", KF::control);
    EXPECT_EQ(sheet->warningTexts(),
              (QStringList{"Ctrl+Q is a common system shortcut. Ovrik will override it everywhere."}));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // The name of another binding and its chord block; an unknown identifier only informs.
    sheet->nameField()->setText("Beta");
    // setText does not emit textEdited, so the test emits it to act as typing.
    Q_EMIT sheet->nameField()->textEdited("Beta");
    sheet->bundleIdField()->setText("nowhere");
    Q_EMIT sheet->bundleIdField()->textEdited("nowhere");
    click(sheet->recorder()->control());
    keys->press(40, "k", KF::command);
    // Warnings come in order: chord clash, name clash, unknown id. The first two block saving and
    // the third only informs.
    EXPECT_EQ(sheet->warningTexts(),
              (QStringList{"This shortcut is already used by \u201CBeta\u201D.",
                           "A shortcut named \u201CBeta\u201D already exists and would be replaced.",
                           "No desktop entry or running application has this id."}));
    // The subtitle follows the typed name, and the icon hides because the id is unknown.
    EXPECT_EQ(sheet->subtitleLabel()->text(), "Beta");
    EXPECT_FALSE(sheet->showsAppIcon());
    test::renderToPng(*sheet, "settings-shortcut-sheet-warnings");
    // Return does nothing while the form is not valid.
    const size_t before = saves();
    // Return on an invalid form writes nothing and leaves the sheet open.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(saves(), before);
    EXPECT_TRUE(sheet->isVisible());
    // Escape cancels and stores nothing.
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    // Lets the cancelled sheet close before checking that the pane dropped it.
    QApplication::processEvents();
    EXPECT_EQ(pane->editorSheet(), nullptr);
    EXPECT_EQ(saves(), before);

    // "Browse…" picks an installed application by its desktop entry and never starts it.
    for (auto* b : pane->row("Beta")->findChildren<SymbolButton*>())
        if (b->accessibleName() == "Edit Beta shortcut")
            b->click();
    // Editing opens a new sheet, so it is fetched again.
    sheet = pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->browseButton()->click();
    auto* picker = sheet->entryPicker();
    ASSERT_NE(picker, nullptr);
    // The noDisplay entry is left out, and the rest are sorted by name.
    EXPECT_EQ(picker->visibleNames(), (QStringList{"Firefox", "Mail", "XTerm"}));
    picker->setFilter("xte");
    EXPECT_EQ(picker->visibleNames(), (QStringList{"XTerm"}));
    picker->accept();
    // Accepting only fills in the form; the workspace records no launch.
    EXPECT_TRUE(workspace->launches().empty());
    EXPECT_EQ(sheet->editor().context.name, "XTerm");
    EXPECT_EQ(sheet->editor().context.bundleId, "xterm");
    // The original name stays Beta, so saving renames that binding instead of adding one beside
    // it.
    EXPECT_EQ(sheet->editor().context.originalName, std::optional<std::string>("Beta"));
    EXPECT_EQ(sheet->titleLabel()->text(), "Edit Shortcut");
    // alpha has the same chord, so the sheet may not save until another one is recorded.
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    click(sheet->recorder()->control());
    keys->press(7, "x", KF::control | KF::option);
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // Saving the rename: one write, the old entry gone.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    // The rename is one write: the old name is removed and the new one is added. The enabled flag
    // stays false, carried over from Beta.
    EXPECT_EQ(saves(), before + 1);
    const auto apps = fixture.saved().applications;
    EXPECT_EQ(apps.count("Beta"), 0u);
    EXPECT_EQ(apps.at("XTerm"), (ApplicationConfig{"xterm", {"control", "option", "x"}, false}));
}

// Picking a running application from the menu leaves the focus on the menu's button; Return still
// saves the sheet, and a program without a desktop entry (its window class is its id) raises no
// unknown-id warning.
// The sheet keeps one height and its Save button one place while it is filled in: choosing an
// application, recording chords that warn, a name and an identifier that block, and going back.
TEST_F(ShortcutsPaneTest, TheSheetKeepsItsHeightWhileItIsUsed) {
    desktop->addProcess(31, "xterm", "XTerm");
    auto* pane = open<ApplicationsSettingsView>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    view->addAppRequested().set(true);
    auto* sheet = pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    // The sheet's height and the Save button's place in sheet coordinates are taken as the
    // baseline every step is checked against.
    const int height = sheet->height();
    const QPoint save = sheet->saveButton()->mapTo(sheet, QPoint(0, 0));
    auto expectSteady = [&](const char* step) {
        // Processing events first lets any relayout triggered by the step finish before it is
        // measured.
        QApplication::processEvents();
        EXPECT_EQ(sheet->height(), height) << step;
        EXPECT_EQ(sheet->saveButton()->mapTo(sheet, QPoint(0, 0)), save) << step;
    };
    sheet->choosePickerItem(0);
    expectSteady("an application chosen");
    click(sheet->recorder()->control());
    expectSteady("recording");
    keys->press(12, "q", KF::control);
    expectSteady("a common chord");
    sheet->nameField()->setText("Beta");
    Q_EMIT sheet->nameField()->textEdited("Beta");
    sheet->bundleIdField()->setText("nowhere");
    Q_EMIT sheet->bundleIdField()->textEdited("nowhere");
    click(sheet->recorder()->control());
    keys->press(40, "k", KF::command);
    // The same three warnings as in the earlier sheet test must all be present before steadiness
    // is checked.
    ASSERT_EQ(sheet->warningTexts().size(), 3);
    expectSteady("three warnings");
    // All three in sight, none scrolled away.
    auto* room = sheet->findChild<QScrollArea*>("warnings");
    ASSERT_NE(room, nullptr);
    // A scroll maximum of 0 means the warnings area holds all three without scrolling.
    EXPECT_EQ(room->verticalScrollBar()->maximum(), 0);
    test::renderToPng(*sheet, "settings-shortcut-sheet-steady");
    sheet->nameField()->setText("XTerm");
    Q_EMIT sheet->nameField()->textEdited("XTerm");
    sheet->bundleIdField()->setText("xterm");
    Q_EMIT sheet->bundleIdField()->textEdited("xterm");
    click(sheet->recorder()->control());
    keys->press(7, "x", KF::control | KF::option);
    EXPECT_TRUE(sheet->warningTexts().isEmpty());
    expectSteady("no warnings again");
}

TEST_F(ShortcutsPaneTest, ReturnSavesAfterARunningAppWasPicked) {
    // A running process with no desktop entry; its window class serves as its id.
    desktop->addProcess(41, "xedit", "Xedit");
    auto* pane = open<ApplicationsSettingsView>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    view->addAppRequested().set(true);
    auto* sheet = pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->show();
    click(sheet->recorder()->control());
    keys->press(14, "e", KF::control | KF::option);
    // Puts focus on the picker button the way a mouse click on it would.
    sheet->pickerButton()->setFocus(Qt::MouseFocusReason);
    sheet->pickerButton()->menu()->popup(sheet->pickerButton()->mapToGlobal(QPoint()));
    // The first menu action is the only running process offered, "xedit".
    QAction* xedit = sheet->pickerButton()->menu()->actions().value(0);
    ASSERT_NE(xedit, nullptr);
    xedit->trigger();
    sheet->pickerButton()->menu()->close();
    EXPECT_EQ(sheet->bundleIdField()->text(), "xedit");
    // A running program's window class counts as a known id, so no unknown-id warning appears.
    EXPECT_TRUE(sheet->warningTexts().isEmpty());

    // Were the button still the default, Return would open its menu again: close it, if so.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    const size_t before = saves();
    QTest::keyClick(sheet->pickerButton(), Qt::Key_Return);
    EXPECT_EQ(saves(), before + 1);
    // The name comes from the process's title, and a new binding is enabled.
    EXPECT_EQ(fixture.saved().applications.at("Xedit"),
              (ApplicationConfig{"xedit", {"control", "option", "e"}, true}));
}

TEST_F(ShortcutPanesTest, SearchSwitcherPaneShowsAndStoresEachSetting) {
    auto* pane = open<SearchSwitchSettingsView>(SettingsPane::searchSwitchBehavior);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->enabledSwitch()->isChecked());
    // A stored chord gives the recorder its key-cap look rather than the empty link.
    EXPECT_EQ(pane->recorder()->look(), InlineShortcutEditor::Look::keyCaps);
    EXPECT_EQ(pane->placementPicker()->currentText(), "Display with the pointer");
    EXPECT_EQ(pane->orderPicker()->currentText(), "Grouped by app");
    EXPECT_EQ(pane->matchPicker()->currentText(), "Title and app");
    EXPECT_EQ(pane->limitLabel()->text(), "No limit");
    EXPECT_EQ(pane->excludedRows(), (QStringList{"No apps excluded. Every app's windows appear."}));
    const QStringList all = texts(*pane);
    EXPECT_TRUE(all.contains("Search Switcher searches <b>all</b> windows and you type to find them."));
    test::renderToPng(*view, "settings-search-switcher");

    // A chord another program holds is noted while the switcher is on.
    EXPECT_FALSE(pane->showsUnavailableNote());
    held->held = {*ParsedShortcut::parse({"control", "option", "space"})};
    held->unavailableShortcutsChanged.emit();
    // The note shows only after the held list changes and its signal fires.
    EXPECT_TRUE(pane->showsUnavailableNote());

    const size_t start = saves();
    // Choosing the already current index emits no index change, so nothing is written.
    pane->placementPicker()->setCurrentIndex(0); // the stored choice again
    EXPECT_EQ(saves(), start);
    pane->orderPicker()->setCurrentIndex(2);
    pane->matchPicker()->setCurrentIndex(1);
    // Index 2 of the order picker maps to mostUsed, and index 1 of the match picker to titleOnly.
    EXPECT_EQ(fixture.saved().palette.sortOrder, PaletteSortOrder::mostUsed);
    EXPECT_EQ(fixture.saved().palette.matchScope, PaletteMatchScope::titleOnly);
    pane->enabledSwitch()->click();
    EXPECT_FALSE(fixture.saved().palette.enabled);
    // Turning the switcher off keeps the recorder usable but hides the held-chord note.
    EXPECT_TRUE(pane->recorder()->isEnabled());
    EXPECT_FALSE(pane->showsUnavailableNote());

    // A chord recorded here replaces the stored one at once.
    click(pane->recorder()->control());
    keys->press(49, " ", KF::control | KF::option);
    EXPECT_EQ(fixture.saved().palette.shortcut, (Tokens{"control", "option", "space"}));

    // Each press of the up button steps the limit: 0 to 5, then 5 to 10.
    for (int64_t expected : {5, 10}) {
        pane->limitUp()->click();
        EXPECT_EQ(fixture.saved().palette.maxResults, expected);
    }
    pane->limitDown()->click();
    pane->limitDown()->click();
    // Two presses down go 10 to 5 to 0, where the label reads "No limit" and the down button is
    // disabled.
    EXPECT_EQ(fixture.saved().palette.maxResults, 0);
    EXPECT_EQ(pane->limitLabel()->text(), "No limit");
    EXPECT_FALSE(pane->limitDown()->isEnabled());
    Config hand = fixture.store->config();
    hand.palette.maxResults = 100;
    hand.palette.excludedBundleIds = {"xterm", "org.example.gone", "xterm"};
    // The config is written behind the pane's back, duplicates included. The pane must show the
    // file as it is: a known id by its entry name, the unknown id raw.
    fixture.editFile(hand);
    EXPECT_EQ(pane->limitLabel()->text(), "100");
    EXPECT_EQ(pane->excludedRows(), (QStringList{"XTerm", "org.example.gone", "XTerm"}));

    // Exclusions: picked from the installed entries, never twice; a removal takes every copy.
    const size_t before = saves();
    pane->excludeButton()->click();
    ASSERT_NE(pane->entryPicker(), nullptr);
    // Picking an id that is already excluded and accepting writes nothing.
    ASSERT_TRUE(pane->entryPicker()->select("xterm"));
    pane->entryPicker()->accept();
    EXPECT_EQ(saves(), before);
    // Removing the first row drops both "xterm" copies in a single write.
    pane->clickRemove(0);
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(fixture.saved().palette.excludedBundleIds, (Tokens{"org.example.gone"}));
    pane->excludeButton()->click();
    ASSERT_TRUE(pane->entryPicker()->select("org.mozilla.firefox"));
    pane->entryPicker()->accept();
    // A new exclusion is appended after the existing one.
    EXPECT_EQ(fixture.saved().palette.excludedBundleIds, (Tokens{"org.example.gone", "org.mozilla.firefox"}));
    EXPECT_EQ(pane->excludedRows(), (QStringList{"org.example.gone", "Firefox"}));
    test::renderToPng(*view, "settings-search-switcher-excluded");
}

// The exclusion picker lists what the search switcher shows: a running program without a desktop
// entry (known by its window class) and every entry once. Down in its search field moves the
// highlight, and Return chooses the highlighted row, not the first.
TEST_F(ShortcutPanesTest, TheExclusionPickerListsRunningProgramsAndFollowsTheArrowKeys) {
    // A second entry whose id contains "xterm", so the filter below matches two rows.
    installed->add(entry("uxterm", "UXTerm"));
    desktop->addProcess(4242, "xedit", "Xedit");
    desktop->addProcess(4243, "xterm", "XTerm");
    // A process with the Prohibited activation policy must not be offered.
    desktop->addProcess(4244, "org.example.daemon", "Daemon").policy = platform::ActivationPolicy::Prohibited;
    auto* pane = open<SearchSwitchSettingsView>(SettingsPane::searchSwitchBehavior);
    ASSERT_NE(pane, nullptr);
    pane->excludeButton()->click();
    auto* picker = pane->entryPicker();
    ASSERT_NE(picker, nullptr);
    const QStringList names = picker->visibleNames();
    // A running program that also has an entry is listed once, not twice.
    EXPECT_EQ(names.count("Xedit"), 1) << names.join(", ").toStdString();
    EXPECT_EQ(names.count("XTerm"), 1);
    EXPECT_FALSE(names.contains("Daemon"));

    auto* search = picker->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, "xterm");
    ASSERT_EQ(picker->visibleNames(), (QStringList{"UXTerm", "XTerm"}));
    // Down in the search field moves the highlight from the first match to the second, and the
    // selection follows it.
    QTest::keyClick(search, Qt::Key_Down);
    auto* list = picker->findChild<QListWidget*>();
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), "XTerm");
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->currentItem()});
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(list->currentItem()->text(), "XTerm") << "the highlight stays on the last shown row";
    // Return excludes the highlighted row's id, not the first row's.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(fixture.saved().palette.excludedBundleIds, (Tokens{"xterm"}));

    // The program without an entry is excluded by its window class.
    pane->excludeButton()->click();
    // The program without an entry is selected by its window class and appended after the first
    // exclusion.
    ASSERT_TRUE(pane->entryPicker()->select("xedit"));
    pane->entryPicker()->accept();
    EXPECT_EQ(fixture.saved().palette.excludedBundleIds, (Tokens{"xterm", "xedit"}));
}

} // namespace
} // namespace ovrik
