/*
 * Drives the settings panes as a user meets them and checks both what they show and what they
 * write. Each test builds a SettingsView through PaneTest::open over a SettingsFixture whose file
 * system journals every write. The test then acts with clicks, key presses, wheel turns or slider
 * actions and compares the saved Config and the visible labels with expectations. Hand edits go in
 * through fixture.editFile, and saves() counts atomic writes of the config path, which separates a
 * value that is only shown from one that was stored. Installed applications are a simulated set
 * wrapped to log every lookup, so icon caching can be checked by counting queries.
 */
#include "core/settings/DesktopFacts.h"
#include "platform/sim/SimInstalledApplications.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/LinkRow.h"
#include "ui/design/RenderToPng.h"
#include "ui/settings/AppIconProvider.h"
#include "ui/settings/AppSwitcherBehaviorView.h"
#include "ui/settings/HelpView.h"
#include "ui/settings/PaneWidgets.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SupportSettingsView.h"
#include "ui/updates/WhatsNewView.h"

#include "PaneInspection.h"
#include "SettingsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace ovrik {
namespace {

using test::labels;

using Tokens = std::vector<std::string>;

// Sends a left-button press and then a release straight to w, outside the event loop. The release
// reports NoButton as the buttons still held because the left button is up by then. The global
// point is mapped from the widget, so handlers that read either coordinate agree.
void clickAt(QWidget* w, QPoint at) {
    const QPointF global = w->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Installed applications that count the lookups reaching them.
struct CountingApplications : sim::SimInstalledApplications {
    // Mutable because the overridden lookup is const; ids are appended in call order, with misses
    // and repeats included.
    mutable std::vector<std::string> asked;
    std::optional<platform::InstalledApplication> application(const std::string& id) const override {
        // Logged before delegating, so a lookup counts whether or not it finds an application.
        asked.push_back(id);
        return SimInstalledApplications::application(id);
    }
};

struct PaneTest : testing::Test {
    explicit PaneTest(const Config& config = Config{}) : fixture(config) {}
    test::SettingsFixture fixture;
    // Shared with the fixture's services on each open(), so applications a test adds later are
    // visible to views already open.
    std::shared_ptr<CountingApplications> installed = std::make_shared<CountingApplications>();

    // The pane as the shell shows it.
    std::unique_ptr<SettingsView> open(SettingsPane pane) {
        // Set before the view is built, because the view takes its services at construction.
        fixture.services.installedApplications = installed;
        auto view =
            std::make_unique<SettingsView>(fixture.services, std::string(SettingsPanes::info(pane).rawValue));
        // A fixed size keeps renders comparable; the wheel test shrinks it so that pages scroll.
        view->resize(1040, 720);
        return view;
    }
    size_t saves() const {
        // Counts only journal entries equal to "writeAtomically " followed by the config path.
        // Writes to other paths are ignored, so comparing counts before and after an action shows
        // whether that action saved the config.
        return std::count(fixture.fs->journal().begin(), fixture.fs->journal().end(),
                          std::string("writeAtomically ") + test::SettingsFixture::kConfigPath);
    }
};

TEST_F(PaneTest, BehaviorSwitchesAndPickerSaveAtOnce) {
    auto view = open(SettingsPane::switcherBehavior);
    auto* pane = dynamic_cast<AppSwitcherBehaviorView*>(view->paneView());
    ASSERT_NE(pane, nullptr);
    QStringList names;
    for (auto* s : pane->switches())
        names << s->accessibleName();
    // The order of accessible names pins the indices used below: 0 is the cursor-centering switch
    // and 4 is the always-show switch.
    EXPECT_EQ(names, (QStringList{"Center mouse cursor in target window", "Launch app if it isn't running",
                                  "Include minimized windows", "Reverse cycle while holding Shift",
                                  "Always show the switcher, even for one window"}));
    const Options defaults;
    EXPECT_EQ(pane->switches()[4]->isChecked(), defaults.alwaysShowSwitcher);

    pane->switches()[4]->click();
    // One click must save at once and flip only its own option; the neighbouring option keeps its
    // default.
    EXPECT_EQ(fixture.saved().options.alwaysShowSwitcher, !defaults.alwaysShowSwitcher);
    EXPECT_EQ(fixture.saved().options.centerMouseCursor, defaults.centerMouseCursor);

    QStringList places;
    for (int i = 0; i < pane->placementPicker()->count(); ++i)
        places << pane->placementPicker()->itemText(i);
    EXPECT_EQ(places, (QStringList{"Display with the pointer", "Main display"}));
    // Choosing index 1, the main display, must put the placement key with its stored spelling into
    // the file text, checked as a raw substring.
    pane->placementPicker()->setCurrentIndex(1);
    EXPECT_NE(
        fixture.fs->read(test::SettingsFixture::kConfigPath)->find("\"hud-placement\": \"menu-bar-screen\""),
        std::string::npos);

    // A hand edit shows at once.
    Config edited = fixture.saved();
    // Only the cursor option is flipped; switch 0 must follow the file without the pane being
    // reopened.
    edited.options.centerMouseCursor = !defaults.centerMouseCursor;
    fixture.editFile(edited);
    EXPECT_EQ(pane->switches()[0]->isChecked(), !defaults.centerMouseCursor);
}

TEST_F(PaneTest, BehaviorDelaySliderShowsStoredValuesAndWritesOnlyWhenMoved) {
    struct Case {
        int64_t stored;
        int position;
        QString text;
        QAbstractSlider::SliderAction move;
        int64_t afterMove;
        QString textAfter;
    };
    // Stored values map to a slider position and a text. A stored 1000 sits at the slider's top,
    // 800, while the text keeps 1000, and one step down writes 750. A stored -30 sits at 0 and
    // reads "Show immediately". Off-mark values such as 230 or 375 show exactly and move to the
    // neighbouring mark.
    const Case cases[] = {
        {200, 200, "200 ms. A quicker tap switches without showing it.", QAbstractSlider::SliderToMinimum, 0,
         "Show immediately"},
        {1000, 800, "1000 ms. A quicker tap switches without showing it.",
         QAbstractSlider::SliderSingleStepSub, 750, "750 ms. A quicker tap switches without showing it."},
        {-30, 0, "Show immediately", QAbstractSlider::SliderSingleStepAdd, 50,
         "50 ms. A quicker tap switches without showing it."},
        // Between two marks, a step ends on the next mark in its direction.
        {230, 230, "230 ms. A quicker tap switches without showing it.", QAbstractSlider::SliderSingleStepAdd,
         250, "250 ms. A quicker tap switches without showing it."},
        {375, 375, "375 ms. A quicker tap switches without showing it.", QAbstractSlider::SliderSingleStepAdd,
         400, "400 ms. A quicker tap switches without showing it."},
        {375, 375, "375 ms. A quicker tap switches without showing it.", QAbstractSlider::SliderSingleStepSub,
         350, "350 ms. A quicker tap switches without showing it."},
        {425, 425, "425 ms. A quicker tap switches without showing it.", QAbstractSlider::SliderPageStepAdd,
         450, "450 ms. A quicker tap switches without showing it."},
    };
    auto view = open(SettingsPane::switcherBehavior);
    auto* pane = dynamic_cast<AppSwitcherBehaviorView*>(view->paneView());
    ASSERT_NE(pane, nullptr);
    // All cases share one open pane, so each case also proves that a later hand edit replaces the
    // value shown before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Config config = fixture.saved();
        config.options.hudDisplayDelayMs = c.stored;
        fixture.editFile(config);
        const size_t before = saves();
        EXPECT_EQ(pane->delaySlider()->value(), c.position);
        EXPECT_EQ(pane->delayText()->fullText(), c.text);
        EXPECT_EQ(saves(), before); // shown, not written back
        EXPECT_EQ(fixture.saved().options.hudDisplayDelayMs, c.stored);

        // triggerAction stands in for a user move, which, unlike the hand edit, must write the new
        // value.
        pane->delaySlider()->triggerAction(c.move);
        EXPECT_EQ(fixture.saved().options.hudDisplayDelayMs, c.afterMove);
        EXPECT_EQ(pane->delayText()->fullText(), c.textAfter);
    }
}

// The arrow keys take a value typed into the file to the next mark on the slider, then a mark at a
// time.
TEST_F(PaneTest, BehaviorDelayArrowKeysStepToTheNextMark) {
    auto view = open(SettingsPane::switcherBehavior);
    auto* pane = dynamic_cast<AppSwitcherBehaviorView*>(view->paneView());
    ASSERT_NE(pane, nullptr);
    // Each tuple holds a stored value, a key, and the value expected after each successive press.
    // A stored 790 with Right goes to 800 and stays there at the top; a stored 10 with Left goes
    // to 0 and stays.
    const std::tuple<int64_t, Qt::Key, std::vector<int64_t>> cases[] = {
        {375, Qt::Key_Right, {400, 450}},
        {375, Qt::Key_Left, {350, 300}},
        {790, Qt::Key_Right, {800, 800}},
        {10, Qt::Key_Left, {0, 0}},
    };
    for (const auto& [stored, key, steps] : cases) {
        SCOPED_TRACE(stored);
        Config config = fixture.saved();
        config.options.hudDisplayDelayMs = stored;
        fixture.editFile(config);
        for (int64_t expected : steps) {
            // Every press must save, so the stored value is read back after each one.
            QTest::keyClick(pane->delaySlider(), key);
            EXPECT_EQ(fixture.saved().options.hudDisplayDelayMs, expected);
        }
    }
}

// A wheel turned `steps` notches towards the user (down the page) over `w`, delivered as the window
// system delivers it: to the widget under the pointer first, then up its parents while nobody
// takes it.
void turnWheel(QWidget* w, int steps) {
    // The wheel is aimed at the widget's centre, in its own coordinates.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    // The vertical angle delta is -120 per notch, and a negative delta means turning towards the
    // user.
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Marked spontaneous so the application handles the event as window-system input rather than
    // as a synthetic one.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(w, &wheel);
}

// Scrolling a pane past a slider or a drop-down changes nothing; once the control has the focus
// (a click or Tab), the wheel is its own.
TEST_F(PaneTest, TheWheelChangesAControlOnlyWhileItHasTheFocus) {
    struct Case {
        SettingsPane pane;
        const char* control;
    };
    // Each case names a pane and the accessible name of a slider or drop-down on it.
    for (const Case& c :
         {Case{SettingsPane::switcherBehavior, "Show switcher after"},
          Case{SettingsPane::switcherBehavior, "Show on"}, Case{SettingsPane::searchSwitchBehavior, "Order"},
          Case{SettingsPane::switcherAppearance, "Size"},
          Case{SettingsPane::searchSwitchAppearance, "Color scheme"}}) {
        SCOPED_TRACE(c.control);
        auto view = open(c.pane);
        // Short enough that the page scrolls.
        view->resize(720, 500);
        view->show();
        QApplication::processEvents();
        QWidget* control = nullptr;
        // Only sliders and combo boxes qualify, so a label sharing the accessible name is not
        // picked; if several match, the last one found wins.
        for (auto* w : view->paneView()->findChildren<QWidget*>())
            if (w->accessibleName() == c.control &&
                (qobject_cast<QSlider*>(w) || qobject_cast<QComboBox*>(w)))
                control = w;
        ASSERT_NE(control, nullptr);
        QScrollArea* page = nullptr;
        // The nearest enclosing scroll area is the page the unfocused wheel should scroll instead.
        for (QWidget* p = control->parentWidget(); p && !page; p = p->parentWidget())
            page = qobject_cast<QScrollArea*>(p);
        ASSERT_NE(page, nullptr);
        auto valueOf = [&] {
            if (auto* slider = qobject_cast<QSlider*>(control))
                return slider->value();
            return qobject_cast<QComboBox*>(control)->currentIndex();
        };
        const int before = valueOf();
        const size_t saved = saves();
        const int scrolled = page->verticalScrollBar()->value();

        turnWheel(control, 1);
        EXPECT_EQ(valueOf(), before);
        EXPECT_EQ(saves(), saved);
        // Checked only when the page can actually scroll; a pane that fits at 500 pixels has
        // nothing to move.
        if (page->verticalScrollBar()->maximum() > 0) {
            EXPECT_GT(page->verticalScrollBar()->value(), scrolled) << "the page scrolls instead";
        }

        // Tab focus gives the control the wheel.
        control->setFocus(Qt::TabFocusReason);
        // Three notches with a net of one forward, after which the control's value must differ
        // from before and the change must be saved.
        turnWheel(control, -1);
        turnWheel(control, 1);
        turnWheel(control, 1);
        EXPECT_NE(valueOf(), before);
        EXPECT_GT(saves(), saved);
    }
}

struct HelpPaneTest : PaneTest {
    HelpView* help = nullptr;
    std::unique_ptr<SettingsView> view;
    void openHelp() {
        view = open(SettingsPane::help);
        // The view is kept in the fixture so the HelpView it owns stays alive for the whole test.
        help = dynamic_cast<HelpView*>(view->paneView());
        ASSERT_NE(help, nullptr);
    }
    // Re-read on every call, so it reflects file edits made after opening.
    QStringList liveLabels() const { return labels(*help->liveCard()); }
};

TEST_F(HelpPaneTest, LiveCardListsTheBindingsInOrderWithIconsAndOverflow) {
    installed->add({"org.example.alpha",
                    "Alpha",
                    "/usr/share/applications/org.example.alpha.desktop",
                    {"utilities-terminal", ""},
                    {},
                    "",
                    false,
                    false});
    Config config;
    for (const char* name : {"Beta", "alpha", "Gamma", "delta", "Eps", "zeta", "Eta", "theta"})
        config.applications[name] = {"", {"option", "t"}, true};
    config.applications["alpha"].bundleId = "org.example.alpha";
    config.applications["Beta"] = {"org.example.missing", {"nonsense"}, false};
    // Stored as 3, 1, 2 with 2 disabled; the card lists Desktop 1, 2 and 3 in number order, the
    // disabled one included.
    config.spaces = {{3, {"control", "3"}, true}, {1, {"control", "1"}, true}, {2, {"control", "2"}, false}};
    fixture.editFile(config);
    openHelp();
    // Sorted without regard to case, the names run alpha, Beta, delta, Eps, Eta, Gamma, theta,
    // zeta. The first six are listed, and theta and zeta fold into "+ 2 more".
    EXPECT_EQ(liveLabels(),
              (QStringList{"Your shortcuts", "App Switcher", "alpha", "Beta", "delta", "Eps", "Eta", "Gamma",
                           "+ 2 more", "Desktop Switcher", "Desktop 1", "Desktop 2", "Desktop 3",
                           "Search Switcher", "Open Search Switcher"}));
    // One icon, the installed application's; the other applications show the placeholder, the
    // desktops and the search switcher their own symbols.
    EXPECT_EQ(help->liveCard()->findChildren<QWidget*>("appIcon").size(), 1);
    // Six apps are shown and only alpha has an installed icon, which leaves five placeholders.
    EXPECT_EQ(help->liveCard()->findChildren<QWidget*>("placeholder").size(), 5);
    // Three desktop symbols plus one for the search switcher.
    EXPECT_EQ(help->liveCard()->findChildren<QWidget*>("symbol").size(), 3 + 1);
    // The disabled binding with an unparsable chord shows the invalid cap, not enabled.
    bool invalidShown = false;
    // Any key cap whose accessible name mentions invalid is enough.
    for (auto* caps : help->liveCard()->findChildren<KeyCapView*>())
        invalidShown = invalidShown || (caps->accessibleName().contains("invalid"));
    EXPECT_TRUE(invalidShown);
    test::renderToPng(*view, "settings-help-bound");

    // Turning the search switcher off must relabel its entry in place, without reopening the pane.
    config.palette.enabled = false;
    fixture.editFile(config);
    EXPECT_TRUE(liveLabels().contains("Open Search Switcher (turned off)"));
}

TEST_F(HelpPaneTest, NothingBoundShowsTheHintsAndTheLinuxTexts) {
    // The default fixture config binds nothing, so both empty-section hints show.
    openHelp();
    const QStringList all = labels(*help);
    EXPECT_TRUE(all.contains("No app shortcuts yet. Add one in App Switcher \u203A Shortcuts."));
    EXPECT_TRUE(all.contains("No desktop shortcuts yet. Bind one in Desktop Switcher."));
    EXPECT_TRUE(all.contains("Modifiers: Ctrl, Alt, Shift, Super."));
    for (const QString& text : test::userTexts(*help))
        EXPECT_EQ(test::foreignWords(text), QStringList()) << text.toStdString();
    // Exactly one shortcuts section, even when every list in it is empty.
    EXPECT_EQ(help->findChildren<QWidget*>("yourShortcuts").size(), 1);
    // The whole column, below the fold too.
    view->show();
    // Renders the scroll area's inner widget, the whole column beyond the viewport; it must be
    // taller than twice the 720-pixel window.
    const QImage all8 = test::renderToPng(*help->scrollArea()->widget(), "settings-help-column");
    EXPECT_GT(all8.height(), 2 * 720);
}

// The tip on where everything is stored names the file the store really uses: $XDG_CONFIG_HOME
// moves it away from ~/.config.
TEST_F(HelpPaneTest, TheTipNamesTheConfigurationFileWhereverItIs) {
    // Replaces the settings store with one rooted in another directory. The tip must take its path
    // from that store, with the file name appended.
    fixture.fs->createDirectories("/srv/xdg/ovrik");
    fixture.services.settings = std::make_shared<SettingsStore>(
        std::make_shared<FileConfigStore>(*fixture.runtime, fixture.fs, fixture.watcher, "/srv/xdg/ovrik"),
        fixture.fs);
    openHelp();
    QStringList tips;
    // Collects every label that opens like the tip, so a duplicate or a missing tip fails the
    // comparison.
    for (const QString& text : labels(*help))
        if (text.startsWith("Everything is stored in"))
            tips << text;
    EXPECT_EQ(tips, (QStringList{
                        "Everything is stored in /srv/xdg/ovrik/config.json. You can edit it by hand in any "
                        "text editor (Open Config File in the tray menu opens it) or back it up from "
                        "General \u203A Backup."}));
}

// The tip names the tray menu only where a tray shows it; without one it says to open the file
// from the user's own editor, and it follows a tray that comes or goes while Help is open.
TEST_F(HelpPaneTest, TheTipSaysWhereToOpenTheFileWithOrWithoutATray) {
    // Fresh facts that have not yet reported a tray give the third wording, which mentions neither
    // a tray nor its absence.
    auto facts = std::make_shared<DesktopFacts>();
    fixture.services.desktopFacts = facts;
    const QString file = QString::fromUtf8(test::SettingsFixture::kConfigPath);
    const QString withTray =
        "Everything is stored in " + file +
        ". You can edit it by hand in any text editor (Open Config File in the tray menu "
        "opens it) or back it up from General \u203A Backup.";
    const QString withoutTray = "Everything is stored in " + file +
                                ". You can edit it by hand in any text editor (this desktop has no system "
                                "tray, so open it from your editor or a terminal) or back it up from General "
                                "\u203A Backup.";
    const QString notKnown = "Everything is stored in " + file +
                             ". You can edit it by hand in any text editor or back it up from General "
                             "\u203A Backup.";
    openHelp();
    ASSERT_NE(help->configFileTip(), nullptr);
    EXPECT_EQ(help->configFileTip()->text(), notKnown);
    // Changing the tray fact must rewrite the tip while the pane stays open.
    facts->setTray(false);
    EXPECT_EQ(help->configFileTip()->text(), withoutTray);
    // With no tray, no label anywhere on the pane may mention the tray menu.
    EXPECT_FALSE(labels(*help).join(" ").contains("tray menu"));
    facts->setTray(true);
    EXPECT_EQ(help->configFileTip()->text(), withTray);
    facts->setTray(false);
    // A pane opened while there is no tray says so from the start.
    openHelp();
    EXPECT_EQ(help->configFileTip()->text(), withoutTray);
    view->show();
    test::renderToPng(*help->scrollArea()->widget(), "settings-help-no-tray");
}

// Every pane, with bindings of every kind so their key caps show, speaks Linux: no other platform's
// words and no key glyphs in labels, buttons, tooltips, accessible names or caps.
TEST_F(PaneTest, EveryPaneNamesKeysAsLinuxDesktopsDo) {
    Config config;
    // Bindings use other platforms' key names in the file, such as command, option and return. The
    // shortcuts pane must show them as Super and Enter.
    config.applications["Term"] = {"org.example.term", {"command", "shift", "t"}, true};
    config.applications["Mail"] = {"org.example.mail", {"control", "option", "return"}, true};
    config.spaces = {{1, {"control", "option", "1"}, true}, {2, {"control", "escape"}, true}};
    config.palette.shortcut = {"control", "option", "space"};
    fixture.editFile(config);
    // Every pane is opened and shown, so text created only when shown is inspected too.
    for (SettingsPane pane : SettingsPanes::allCases) {
        auto view = open(pane);
        view->show();
        const QStringList texts = test::userTexts(*view);
        SCOPED_TRACE(SettingsPanes::info(pane).rawValue);
        for (const QString& text : texts)
            EXPECT_EQ(test::foreignWords(text), QStringList()) << text.toStdString();
        if (pane == SettingsPane::shortcuts) {
            EXPECT_TRUE(texts.contains("Super")) << texts.join(" | ").toStdString();
            EXPECT_TRUE(texts.contains("Enter"));
        }
    }
}

TEST_F(PaneTest, AboutRowsOpenTheirAddressesAndTheReleaseNotes) {
    auto view = open(SettingsPane::support);
    auto* about = dynamic_cast<SupportSettingsView*>(view->paneView());
    ASSERT_NE(about, nullptr);
    test::renderToPng(*view, "settings-support-links");
    // The version label is built from the fixture's version string.
    EXPECT_TRUE(labels(*about).contains("Ovrik 1.0.0"));
    // The opener records addresses in click order, one per row.
    about->makerRow()->click();
    about->bugReportRow()->click();
    about->featureRequestRow()->click();
    EXPECT_EQ(fixture.opener->opened,
              (std::vector<std::string>{"https://maker.example/",
                                        "mailto:feedback@maker.example?subject=Ovrik%20bug%20report",
                                        "mailto:feedback@maker.example?subject=Ovrik%20feature%20request"}));

    // A click anywhere on the row, also in the space before the trailing symbol.
    clickAt(about->whatsNewRow(), QPoint(about->whatsNewRow()->width() - 40, 8));
    ASSERT_NE(about->whatsNewSheet(), nullptr);
    auto* notes = about->whatsNewSheet()->findChild<ui::WhatsNewView*>();
    ASSERT_NE(notes, nullptr);
    notes->doneButton()->click();
    // Closing defers the sheet's deletion, so posted deferred deletes must be flushed before the
    // pane reports that no sheet is open.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(about->whatsNewSheet(), nullptr);
    // Opens again after it was closed.
    about->whatsNewRow()->click();
    EXPECT_NE(about->whatsNewSheet(), nullptr);
}

TEST_F(PaneTest, AboutLeavesOutRowsWhoseAddressIsNotSet) {
    // With both addresses empty, the maker and bug-report rows and the Feedback heading must be
    // left out. The version text still follows the name.
    fixture.services.makerUrl.clear();
    fixture.services.feedbackEmail.clear();
    fixture.services.version = "\u2014";
    auto view = open(SettingsPane::support);
    auto* about = dynamic_cast<SupportSettingsView*>(view->paneView());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->makerRow(), nullptr);
    EXPECT_EQ(about->bugReportRow(), nullptr);
    EXPECT_FALSE(labels(*about).contains("Feedback"));
    EXPECT_TRUE(labels(*about).contains("Ovrik \u2014"));
    EXPECT_NE(about->whatsNewRow(), nullptr);
    // Nothing else promises feedback: not the pane's subtitle, not the release notes.
    EXPECT_TRUE(labels(*view->header()).contains("What's new and about Ovrik."));
    about->whatsNewRow()->click();
    ASSERT_NE(about->whatsNewSheet(), nullptr);
    const QStringList notes = labels(*about->whatsNewSheet());
    EXPECT_TRUE(notes.contains("A new About pane with app details."));
    for (const QString& line : notes)
        EXPECT_FALSE(line.contains("feedback")) << line.toStdString();
    // Closed so that no dialog outlives the test.
    about->whatsNewSheet()->close();
}

TEST(AppIconProvider, CachesFoundIconsByExactIdentifierAndAsksAgainAfterAMiss) {
    auto installed = std::make_shared<CountingApplications>();
    AppIconProvider icons(installed);
    // An empty id is answered without any lookup.
    EXPECT_EQ(icons.icon(""), std::nullopt);
    EXPECT_TRUE(installed->asked.empty());

    EXPECT_EQ(icons.icon("org.example.Later"), std::nullopt);
    // The first miss is not cached; after the application is added, the same id is looked up again
    // and found.
    installed->add({"org.example.Later", "Later", "", {"utilities-terminal", ""}, {}, "", false, false});
    auto first = icons.icon("org.example.Later");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isNull());
    auto second = icons.icon("org.example.Later");
    // The third request is served from the cache, with the same cache key and no third lookup.
    EXPECT_EQ(second->cacheKey(), first->cacheKey());
    EXPECT_EQ(installed->asked, (std::vector<std::string>{"org.example.Later", "org.example.Later"}));

    // Other spellings are other keys.
    EXPECT_EQ(icons.icon("org.example.later"), std::nullopt);
    EXPECT_EQ(icons.icon("org.example.Later "), std::nullopt);
    // A change of case and a trailing space each miss the cache and cost one lookup, bringing the
    // total to four.
    EXPECT_EQ(installed->asked.size(), 4u);

    // Once found, kept even when the application goes away.
    auto gone = std::make_shared<CountingApplications>();
    AppIconProvider kept(gone);
    gone->add({"org.example.Gone", "Gone", "", {"", ""}, {}, "", false, false});
    ASSERT_TRUE(kept.icon("org.example.Gone"));
    *gone = CountingApplications{};
    EXPECT_TRUE(kept.icon("org.example.Gone"));
    EXPECT_TRUE(gone->asked.empty());
}

} // namespace
} // namespace ovrik
