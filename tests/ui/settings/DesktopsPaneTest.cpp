/*
 * Tests the Desktops pane of the settings window against a simulated desktop that shares the
 * settings fixture's virtual clock. The fixture builds the simulated desktop, accessibility,
 * workspace, space manager, key monitor and installed-application list, and puts them into the
 * fixture's services before `open()` builds a `SettingsView` on the "desktops" pane. `settle()`
 * lets window events and due timers run, so the pane's reads of the desktop finish before a test
 * looks at it. Tests check the pane's tiles, rows, notes and stale positions, the bindings saved
 * through `fixture.saved()`, and how often the desktop was read, counted on the simulator.
 */
#include "core/config/SettingsStore.h"
#include "core/settings/ApplicationShortcuts.h"
#include "core/settings/SpaceShortcuts.h"
#include "core/settings/UnavailableShortcuts.h"
#include "core/shortcuts/ShortcutRecording.h"
#include "core/spaces/SpaceManager.h"
#include "core/theming/Color.h"
#include "core/windows/ElementSearch.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimInstalledApplications.h"
#include "platform/sim/SimLocalKeyMonitor.h"
#include "platform/sim/SimSpaceNotices.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "ui/design/GradientSwitch.h"
#include "ui/design/KeyCapView.h"
#include "ui/design/PaneParts.h"
#include "ui/design/RenderToPng.h"
#include "ui/design/ThemeColor.h"
#include "ui/settings/DesktopMapView.h"
#include "ui/settings/InlineShortcutEditor.h"
#include "ui/settings/PaneWidgets.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SpacesSettingsView.h"

#include "PaneInspection.h"
#include "SettingsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>

namespace ovrik {
namespace {

namespace KF = platform::KeyFlags;
using Tokens = std::vector<std::string>;
using Positions = std::vector<int64_t>;

// The Desktops pane in the settings shell, over a simulated desktop that runs on the settings
// fixture's virtual time: one display with desktops 11 to 14, 11 shown.
struct DesktopsPaneTest : testing::Test {
    // The config goes to the settings fixture: plain tests get an empty `Config`, and
    // `BoundDesktopsPaneTest` passes `boundAndStale()`. Members are built in declaration order, so
    // `fixture` exists before the simulators that take its runtime, and all of them exist before
    // this body runs.
    explicit DesktopsPaneTest(const Config& config = Config{}) : fixture(config) {
        // `ShortcutRecording::isActive` is a static flag shared by every test. It is cleared here
        // and in the destructor so a recording left running by one test cannot change what the
        // next test's key presses do.
        ShortcutRecording::isActive = false;
        // Spaces 11 to 14 on one display. The pane numbers them by position, so the tests see them
        // as Desktop 1 to 4, with space 11 (Desktop 1) shown.
        desktop->addDisplay("display-main", {11, 12, 13, 14});
        // The services must be complete before `open()`, because the view is built from them at
        // that point. Tests that replace a service, such as `unavailableShortcuts`, do so before
        // calling `open()`.
        fixture.services.runtime = fixture.runtime.get();
        fixture.services.desktops = spaces;
        fixture.services.spaceNotices = std::make_shared<sim::SimSpaceNotices>(desktop);
        fixture.services.localKeys = keys;
        fixture.services.installedApplications = installed;
    }
    ~DesktopsPaneTest() override { ShortcutRecording::isActive = false; }

    // Each call replaces any earlier view. The result is null when the shown pane is not a
    // `SpacesSettingsView`, which is why every test asserts it first.
    SpacesSettingsView* open() {
        view = std::make_unique<SettingsView>(fixture.services, std::string("desktops"));
        view->resize(1040, 720);
        view->show();
        settle();
        return dynamic_cast<SpacesSettingsView*>(view->paneView());
    }
    // Lets the window events so far arrive and the reads they started finish.
    void settle() {
        // The first pass delivers show and resize events, which may schedule reads on the virtual
        // runtime. `runDue` runs the reads that are due, and the second pass handles the events
        // their results posted.
        QApplication::processEvents();
        fixture.runtime->runDue();
        QApplication::processEvents();
    }
    // Counts the simulator's `managedDisplaySpaces` calls, so tests can check exactly when the
    // pane reads the desktops again.
    int reads() const { return desktop->callCount("managedDisplaySpaces"); }
    // The kit's widgets have no meta-objects of their own: a typed child search would find any
    // widget of their toolkit base.
    template <class T> static std::vector<T*> childrenOf(const QWidget* w) {
        // `findChildren` searches recursively. Each child is kept only if the `dynamic_cast` to
        // the kit type succeeds, and the results keep `findChildren` order.
        std::vector<T*> out;
        for (auto* child : w->findChildren<QWidget*>())
            if (auto* typed = dynamic_cast<T*>(child))
                out.push_back(typed);
        return out;
    }
    template <class T> static T* childOf(const QWidget* w) {
        // Returns the first match or null. Tests use the null result to assert that a row has no
        // switch or no editor.
        auto all = childrenOf<T>(w);
        return all.empty() ? nullptr : all.front();
    }
    static QStringList labelsIn(const QWidget* w) {
        QStringList out;
        // Recursive, and empty labels are skipped, so `contains` checks only look at visible
        // wording.
        for (auto* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                out << l->text();
        return out;
    }
    static std::map<QString, SymbolButton*> buttonsIn(const QWidget* w) {
        // Keyed by accessible name. If two buttons share a name, the one found later replaces the
        // earlier one.
        std::map<QString, SymbolButton*> out;
        for (auto* b : childrenOf<SymbolButton>(w))
            out[b->accessibleName()] = b;
        return out;
    }
    static void choose(QMessageBox* box, const QString& text) {
        // `ASSERT_NE` and `FAIL` inside a void helper only leave the helper, so the calling test
        // keeps running after a missing box or button.
        ASSERT_NE(box, nullptr);
        for (auto* b : box->buttons())
            if (b->text() == text)
                return b->click();
        FAIL() << "no button " << text.toStdString();
    }

    test::SettingsFixture fixture;
    // Shares the fixture's runtime, so the simulated desktop's timers advance only through
    // `runDue` and `advanceSeconds`.
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(fixture.runtime);
    std::shared_ptr<sim::SimAccessibility> ax = std::make_shared<sim::SimAccessibility>(desktop);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<SpaceManager> spaces = std::make_shared<SpaceManager>(
        std::make_shared<sim::SimWindowServer>(desktop), std::make_shared<sim::SimDisplays>(desktop),
        workspace, std::make_shared<ElementSearch>(ax, fixture.runtime->clock()), fixture.runtime->clock(),
        1);
    std::shared_ptr<sim::SimLocalKeyMonitor> keys = std::make_shared<sim::SimLocalKeyMonitor>();
    std::shared_ptr<sim::SimInstalledApplications> installed =
        std::make_shared<sim::SimInstalledApplications>();
    // Declared last, so it is destroyed first, before the simulators and the fixture that the view
    // uses.
    std::unique_ptr<SettingsView> view;
};

TEST_F(DesktopsPaneTest, FourDesktopsWithoutBindings) {
    auto* pane = open();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->map(), nullptr);
    QStringList tips;
    for (auto* tile : pane->map()->tiles())
        tips << tile->toolTip();
    EXPECT_EQ(tips, (QStringList{"Desktop 1 (current)", "Desktop 2", "Desktop 3", "Desktop 4"}));
    EXPECT_EQ(pane->map()->captions(), QStringList{});
    // The shown desktop's tile has the accent border, the others a faint hairline.
    const QColor accent = toQColor(Color::system(SystemColor::accent));
    // Tiles are 62×40 (checked below), so pixel (1, 20) sits on the left border at mid-height.
    auto leftEdge = [](MiniTile* tile) { return tile->grab().toImage().pixelColor(1, 20); };
    // Sums the channel differences. For example, a difference of (10, 15, 10) gives 35, which is
    // under 40 and counts as near.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               40;
    };
    EXPECT_EQ(pane->map()->tiles()[0]->size(), QSize(62, 40));
    EXPECT_TRUE(near(leftEdge(pane->map()->tiles()[0]), accent));
    EXPECT_FALSE(near(leftEdge(pane->map()->tiles()[1]), accent));
    EXPECT_EQ(pane->sectionTitles(), QStringList{"Desktops"});
    EXPECT_EQ(pane->rowPositions(), (Positions{1, 2, 3, 4}));
    for (int64_t p = 1; p <= 4; ++p) {
        SCOPED_TRACE(p);
        // An unbound row has only the empty-link recorder: no switch and no symbol buttons.
        // "Current" appears on row 1 alone, because space 11 is the one shown.
        EXPECT_EQ(pane->recorder(p)->look(), InlineShortcutEditor::Look::emptyLink);
        EXPECT_EQ(childOf<GradientSwitch>(pane->row(p)), nullptr);
        EXPECT_TRUE(buttonsIn(pane->row(p)).empty());
        EXPECT_EQ(labelsIn(pane->row(p)).contains("Current"), p == 1);
    }
    EXPECT_EQ(pane->stalePositions(), Positions{});
    EXPECT_EQ(pane->footerText(), "4 desktops right now.");
    ASSERT_NE(pane->defaultsButton(), nullptr);
    EXPECT_EQ(pane->defaultsButton()->text(), "Use Ctrl+Alt+1\u20139");
    EXPECT_EQ(pane->defaultsButton()->toolTip(), "Bind Ctrl+Alt+1 through 9 to the first nine desktops");
    test::renderToPng(*view, "desktops-four");

    // Only four desktops exist, so only positions 1 to 4 are bound, although the label offers 1 to
    // 9. Once they are bound, the test expects the button to be gone.
    pane->defaultsButton()->click();
    EXPECT_EQ(fixture.saved().spaces, (std::vector<SpaceBinding>{{1, {"control", "option", "1"}, true},
                                                                 {2, {"control", "option", "2"}, true},
                                                                 {3, {"control", "option", "3"}, true},
                                                                 {4, {"control", "option", "4"}, true}}));
    EXPECT_EQ(pane->defaultsButton(), nullptr);
    EXPECT_EQ(pane->recorder(3)->look(), InlineShortcutEditor::Look::keyCaps);
}

TEST_F(DesktopsPaneTest, TwoDisplaysAndFullScreenDesktops) {
    // The installed entry gives the bundle id a display name, so a desktop holding this program's
    // window is named "Player".
    installed->add({"org.example.player",
                    "Player",
                    "/usr/share/applications/org.example.player.desktop",
                    {"utilities-terminal", ""},
                    {"/usr/bin/player"},
                    "",
                    false,
                    false});
    desktop->addProcess(200, "org.example.player", "Player");
    // A process with no bundle id and no name. Its full-screen desktop keeps the generic "Desktop
    // 7" name and the window symbol.
    desktop->addProcess(201, std::nullopt, std::nullopt);
    // The second display holds spaces 21 to 23. Positions continue across displays, so these
    // become Desktop 5, 6 and 7.
    desktop->addDisplay("display-right", {21, 22, 23}, {1440, 0, 1440, 900});
    desktop->setSpaceType(22, platform::kFullscreenSpaceType);
    desktop->setSpaceType(23, platform::kFullscreenSpaceType);
    desktop->addWindow(30, 200, 22, "Film");
    desktop->addWindow(31, 201, 23, "Untitled");
    // Display index 1 shows space 22. Each display then has a current desktop, giving "(current)"
    // on tiles 1 and 6.
    desktop->setCurrentSpace(1, 22);
    auto* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->map()->captions(), (QStringList{"Display 1", "Display 2"}));
    QStringList tips, symbols;
    for (auto* tile : pane->map()->tiles()) {
        tips << tile->toolTip();
        symbols << tile->symbol();
    }
    EXPECT_EQ(tips, (QStringList{"Desktop 1 (current)", "Desktop 2", "Desktop 3", "Desktop 4", "Desktop 5",
                                 "Player (current)", "Desktop 7"}));
    EXPECT_EQ(symbols,
              (QStringList{"menubar.dock.rectangle", "menubar.dock.rectangle", "menubar.dock.rectangle",
                           "menubar.dock.rectangle", "menubar.dock.rectangle", "", "macwindow"}));
    EXPECT_EQ(pane->sectionTitles(), (QStringList{"Display 1", "Display 2"}));
    EXPECT_EQ(pane->rowPositions(), (Positions{1, 2, 3, 4, 5, 6, 7}));
    // A divider after every row but the last of each display, and one below the map.
    EXPECT_EQ(pane->findChild<QWidget*>("rows")->findChildren<QWidget*>("divider").size(), 3 + 2 + 1);
    EXPECT_TRUE(labelsIn(pane->row(6)).contains("Player"));
    EXPECT_TRUE(labelsIn(pane->row(6)).contains("Current"));
    EXPECT_TRUE(labelsIn(pane->row(7)).contains("Desktop 7"));
    EXPECT_EQ(dynamic_cast<PaneSymbol*>(pane->row(7)->findChild<QWidget*>("icon"))->symbol(), "macwindow");
    EXPECT_EQ(pane->row(6)->findChild<QWidget*>("icon"), nullptr) << "the player's own icon";
    // Ordinary rows use the "display" symbol, while their tiles use a different one.
    EXPECT_EQ(dynamic_cast<PaneSymbol*>(pane->row(5)->findChild<QWidget*>("icon"))->symbol(), "display");
    test::renderToPng(*view, "desktops-two-displays");

    // More tiles than the pane is wide: the strip scrolls sideways, the list does not.
    view->resize(620, 720);
    QApplication::processEvents();
    QScrollBar* strip = pane->map()->scrollArea()->horizontalScrollBar();
    EXPECT_GT(strip->maximum(), 0);
    QWidget* viewport = pane->map()->scrollArea()->viewport();
    // A vertical delta of -120 is one wheel notch down. The test expects it to scroll the strip
    // sideways and leave the page alone.
    QWheelEvent down(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    EXPECT_GT(strip->value(), 0) << "an ordinary wheel moves the strip sideways";
    auto* rows = pane->findChild<QWidget*>("rows");
    EXPECT_LE(rows->width(), rows->parentWidget()->width());
}

// Space 2 shares Ctrl+Alt+M with the Mail app. Position 7 does not exist and its binding is
// switched off. Positions 3 and 4 both use Ctrl+Alt+3. Position 3 also has a second binding,
// Ctrl+Alt+9.
Config boundAndStale() {
    Config c;
    c.applications["Mail"] = {"org.example.mail", {"control", "option", "m"}, true};
    c.spaces = {{2, {"control", "option", "m"}, true},
                {7, {"control", "option", "7"}, false},
                {3, {"control", "option", "3"}, true},
                {4, {"control", "option", "3"}, true},
                {3, {"control", "option", "9"}, true}};
    return c;
}

struct BoundDesktopsPaneTest : DesktopsPaneTest {
    BoundDesktopsPaneTest() : DesktopsPaneTest(boundAndStale()) {}
};

TEST_F(BoundDesktopsPaneTest, ConflictsStalePositionsAndRemoval) {
    // Five desktops make position 5 exist while staying unbound, and position 7 stays stale.
    desktop->setDisplaySpaces(0, {11, 12, 13, 14, 15});
    auto* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->notes(2), QStringList{"Also used by \u201CMail\u201D."});
    // Position 3 has two bindings, yet only the clash with Desktop 4 is noted.
    EXPECT_EQ(pane->notes(3), QStringList{"Also used by \u201CDesktop 4\u201D."});
    EXPECT_EQ(pane->notes(4), QStringList{"Also used by \u201CDesktop 3\u201D."});
    EXPECT_EQ(pane->notes(1), QStringList{});

    EXPECT_EQ(pane->stalePositions(), Positions{7});
    EXPECT_EQ(pane->sectionTitles(), (QStringList{"Desktops", "Unavailable positions"}));
    auto* stale = pane->staleRow(7);
    ASSERT_NE(stale, nullptr);
    EXPECT_TRUE(labelsIn(stale).contains("No such desktop right now"));
    auto* caps = childOf<KeyCapView>(stale);
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->caps().size(), 3u);
    EXPECT_EQ(caps->caps().front().tint, KeyCaps::Tint::disabled) << "its binding is switched off";
    EXPECT_EQ(childOf<InlineShortcutEditor>(stale), nullptr);
    EXPECT_EQ(childOf<GradientSwitch>(stale), nullptr);
    EXPECT_TRUE(labelsIn(pane).contains(
        "These bindings point to desktops that don't exist right now. Create the desktops in your window "
        "manager, or remove the bindings."));
    EXPECT_NE(pane->defaultsButton(), nullptr) << "positions 1 and 5 are free";
    test::renderToPng(*view, "desktops-bound");

    // Clearing desktop 3 asks first, and removes every binding of the position.
    buttonsIn(pane->row(3)).at("Clear shortcut for Desktop 3")->click();
    auto* box = pane->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete this shortcut?");
    EXPECT_EQ(box->informativeText(), "The shortcut binding for \u201CDesktop 3\u201D will be removed.");
    choose(box, "Cancel");
    EXPECT_EQ(fixture.saved().spaces, boundAndStale().spaces);
    buttonsIn(pane->row(3)).at("Clear shortcut for Desktop 3")->click();
    choose(pane->deleteConfirmation(), "Delete \u201CDesktop 3\u201D");
    EXPECT_EQ(fixture.saved().spaces, (std::vector<SpaceBinding>{{2, {"control", "option", "m"}, true},
                                                                 {7, {"control", "option", "7"}, false},
                                                                 {4, {"control", "option", "3"}, true}}));
    EXPECT_EQ(pane->notes(4), QStringList{});

    // The stale row has its own remove button. Removing the last stale binding drops the
    // "Unavailable positions" section.
    buttonsIn(pane->staleRow(7)).at("Remove orphaned binding for Desktop 7")->click();
    EXPECT_EQ(pane->deleteConfirmation()->informativeText(),
              "The shortcut binding for \u201CDesktop 7\u201D will be removed.");
    choose(pane->deleteConfirmation(), "Delete \u201CDesktop 7\u201D");
    EXPECT_EQ(pane->stalePositions(), Positions{});
    EXPECT_EQ(pane->sectionTitles(), QStringList{"Desktops"});
}

// The chords the tap asked for and never receives, because another program holds them.
struct HeldChords : UnavailableShortcuts {
    // Returned as it stands. Tests change it and then emit `unavailableShortcutsChanged` so the
    // pane reads it again.
    std::vector<ParsedShortcut> held;
    std::vector<ParsedShortcut> unavailableShortcuts() const override { return held; }
};

// A desktop chord another program holds is said beside its row, as the other shortcut panes do,
// and the note follows the tap's list; a switched-off binding asks for nothing, so it has none.
TEST_F(BoundDesktopsPaneTest, AChordAnotherProgramHoldsIsNoted) {
    auto held = std::make_shared<HeldChords>();
    held->held = {*ParsedShortcut::parse({"control", "option", "3"}),
                  *ParsedShortcut::parse({"control", "option", "m"})};
    fixture.services.unavailableShortcuts = held;
    auto* pane = open();
    ASSERT_NE(pane, nullptr);
    const QString taken = QString::fromUtf8(ApplicationShortcuts::kUnavailableNote);
    // The held-chord note comes after the clash note. Row 1 has no binding, so it has no notes.
    EXPECT_EQ(pane->notes(2), (QStringList{"Also used by \u201CMail\u201D.", taken}));
    EXPECT_EQ(pane->notes(3), (QStringList{"Also used by \u201CDesktop 4\u201D.", taken}));
    EXPECT_EQ(pane->notes(1), QStringList{});

    held->held.clear();
    // Changing `held` alone does nothing visible. The pane updates only when the signal is
    // emitted.
    held->unavailableShortcutsChanged.emit();
    EXPECT_EQ(pane->notes(2), QStringList{"Also used by \u201CMail\u201D."});
    // Space 2 is switched off before its chord is held again. A switched-off binding gets no
    // held-chord note even while the chord is in the list.
    fixture.store->setSpaceEnabled(false, 2);
    held->held = {*ParsedShortcut::parse({"control", "option", "m"})};
    held->unavailableShortcutsChanged.emit();
    EXPECT_EQ(pane->notes(2), QStringList{"Also used by \u201CMail\u201D."});
}

TEST_F(DesktopsPaneTest, RecordingOnAnUnboundDesktopBindsItAndTheSwitchTurnsItOff) {
    auto* pane = open();
    ASSERT_NE(pane, nullptr);
    // Clicking the empty recorder starts recording and sets the shared flag.
    qobject_cast<QAbstractButton*>(pane->recorder(3)->control())->click();
    EXPECT_TRUE(ShortcutRecording::isActive);
    // The recorded chord is swallowed rather than passed on, recording ends, and the binding is
    // saved as enabled.
    EXPECT_EQ(keys->press(20, "3", KF::control | KF::option), platform::KeyVerdict::swallow);
    EXPECT_FALSE(ShortcutRecording::isActive);
    EXPECT_EQ(fixture.saved().spaces, (std::vector<SpaceBinding>{{3, {"control", "option", "3"}, true}}));
    auto* toggle = childOf<GradientSwitch>(pane->row(3));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->accessibleName(), "Enable shortcut for Desktop 3");
    EXPECT_EQ(toggle->toolTip(), "Enable or disable this shortcut");
    // The switch appears only once the row has a binding. Turning it off keeps the binding but
    // saves it as disabled.
    toggle->click();
    EXPECT_EQ(fixture.saved().spaces, (std::vector<SpaceBinding>{{3, {"control", "option", "3"}, false}}));
    auto* caps = childOf<KeyCapView>(pane->recorder(3));
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->caps().front().tint, KeyCaps::Tint::disabled) << "the recorder's caps follow the switch";
}

TEST_F(DesktopsPaneTest, WhenTheDesktopsAreRead) {
    auto* pane = open();
    ASSERT_NE(pane, nullptr);
    const int opened = reads();
    EXPECT_GE(opened, 1) << "on appearing";
    EXPECT_EQ(pane->liveSpaces().size(), 4u);

    // The header's "Refresh": one read per press.
    view->refreshSpacesRequested().set(true);
    // The request is consumed at once by being reset to false. The read itself happens on
    // `settle()`, one read per press.
    EXPECT_FALSE(view->refreshSpacesRequested().value());
    settle();
    EXPECT_EQ(reads(), opened + 1);

    // A desktop switch made elsewhere: read at once and 0.7 s later; the mark moves.
    desktop->setCurrentSpace(0, 13);
    settle();
    EXPECT_EQ(reads(), opened + 2);
    // Space 13 is position 3, so the "Current" mark moves from row 1 to row 3.
    EXPECT_TRUE(labelsIn(pane->row(3)).contains("Current"));
    EXPECT_FALSE(labelsIn(pane->row(1)).contains("Current"));
    EXPECT_EQ(pane->map()->tiles()[2]->toolTip(), "Desktop 3 (current)");
    fixture.runtime->advanceSeconds(0.69);
    EXPECT_EQ(reads(), opened + 2);
    fixture.runtime->advanceSeconds(0.01);
    EXPECT_EQ(reads(), opened + 3);

    // A desktop added by the window manager.
    desktop->setDisplaySpaces(0, {11, 12, 13, 14, 15});
    settle();
    EXPECT_EQ(pane->rowPositions(), (Positions{1, 2, 3, 4, 5}));
    EXPECT_EQ(pane->footerText(), "5 desktops right now.");

    // Another window of the program takes the focus.
    const int before = reads();
    // Focus moving to another window of the program is enough to read the desktops again.
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusWindow(), other.windowHandle());
    settle();
    EXPECT_GT(reads(), before);
}

TEST_F(DesktopsPaneTest, NothingReadable) {
    // Every read of the desktops fails from here on, so the pane shows its empty state rather than
    // any rows.
    desktop->injectFailure("managedDisplaySpaces", -1);
    auto* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->showsEmptyState());
    // Desktops come from the window manager: the message says so, and nothing about permissions.
    EXPECT_TRUE(labelsIn(pane).contains(QString::fromUtf8(SpaceShortcuts::kNoDesktopsMessage)));
    test::renderToPng(*view, "desktops-empty");

    // With bindings: the message and its button instead of the sections, no count, no offer.
    fixture.store->setSpaceShortcut({"control", "option", "2"}, 2);
    EXPECT_FALSE(pane->showsEmptyState());
    EXPECT_TRUE(pane->showsUnreadableMessage());
    EXPECT_EQ(pane->map(), nullptr);
    EXPECT_EQ(pane->rowPositions(), Positions{});
    EXPECT_EQ(pane->stalePositions(), Positions{});
    EXPECT_EQ(pane->footerText(), "");
    EXPECT_EQ(pane->defaultsButton(), nullptr);
    test::renderToPng(*view, "desktops-unreadable");

    // Its "Refresh" reads again.
    desktop->clearFailure("managedDisplaySpaces");
    for (auto* b : pane->findChildren<QPushButton*>())
        if (b->text() == "Refresh")
            b->click();
    settle();
    EXPECT_FALSE(pane->showsUnreadableMessage());
    EXPECT_EQ(pane->rowPositions(), (Positions{1, 2, 3, 4}));
}

} // namespace
} // namespace ovrik
