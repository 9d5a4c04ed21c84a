/*
 * Exercises the settings shell: the SettingsView that pairs a sidebar of panes with a header and a
 * detail column, and the window and controller that host it. Each test builds a view over the
 * fixture's services and drives it through its accessors (select, sidebar rows, header action) or
 * through store changes. It then checks the selection, the header text and the layout against
 * SettingsLayout. The window tests give a SettingsWindowController a factory that records the
 * window it builds, so the test can inspect it after show(). The last test checks that only bare
 * Control plus comma fires the SettingsShortcut callback.
 */
#include "core/settings/SettingsLayout.h"
#include "core/settings/SettingsWindowController.h"
#include "platform/sim/SimUserDefaults.h"
#include "ui/SymbolCatalog.h"
#include "ui/design/RenderToPng.h"
#include "ui/settings/ApplicationsSettingsView.h"
#include "ui/settings/SettingsPaneView.h"
#include "ui/settings/SettingsSidebar.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowView.h"

#include "PaneInspection.h"
#include "SettingsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include "ui/settings/SettingsShortcut.h"

namespace ovrik {
namespace {

using test::labels;

// Each test gets a fresh SettingsFixture, and every SettingsView in this file is built over its
// services.
struct SettingsShellTest : testing::Test {
    test::SettingsFixture fixture;
};

TEST_F(SettingsShellTest, OpensOnTheNamedPaneOrHome) {
    // id is the raw pane id handed to the constructor; nullopt means none was given.
    struct Case {
        std::optional<std::string> id;
        SettingsPane pane;
        const char* title;
    };
    // An id no pane has ("nowhere") is expected to fall back to home, exactly like giving no id.
    const Case cases[] = {{std::string("desktops"), SettingsPane::desktops, "Desktops"},
                          {std::nullopt, SettingsPane::home, "Home"},
                          {std::string("nowhere"), SettingsPane::home, "Home"}};
    for (const auto& c : cases) {
        // Labels any failure with the case's title so the three iterations can be told apart.
        SCOPED_TRACE(c.title);
        SettingsView view(fixture.services, c.id);
        EXPECT_EQ(view.selection(), c.pane);
        EXPECT_TRUE(labels(*view.header()).contains(c.title));
        // The highlighted sidebar row must agree with the selection from the moment the view
        // opens.
        EXPECT_EQ(view.sidebar()->currentRow(), view.sidebar()->rowOf(c.pane));
    }
}

TEST_F(SettingsShellTest, SidebarListsThePanesAndOnlyThemCanBeSelected) {
    SettingsView view(fixture.services, std::nullopt);
    auto* sidebar = view.sidebar();
    // The sidebar's width is fixed; the detail-column test below subtracts it from the window
    // width.
    EXPECT_EQ(sidebar->width(), 224);
    int selectable = 0;
    // Counts rows flagged selectable: header and group-title rows lack the flag, and the test
    // expects 10 rows to have it.
    for (int i = 0; i < sidebar->count(); ++i)
        selectable += (sidebar->item(i)->flags() & Qt::ItemIsSelectable) ? 1 : 0;
    EXPECT_EQ(selectable, 10);
    // Row 0 holds the brand header widget, whose accessible name joins the name and the version.
    EXPECT_EQ(sidebar->itemWidget(sidebar->item(0))->accessibleName(), "Ovrik, version 1.0.0");

    // The brand header and a group title are not panes: clicking them changes nothing.
    for (int row : {0, sidebar->rowOf(SettingsPane::switcherBehavior) - 1}) {
        // Choosing a row that is not a pane must leave the selection on home and move the current
        // row back to home's row.
        sidebar->setCurrentRow(row);
        EXPECT_EQ(view.selection(), SettingsPane::home);
        EXPECT_EQ(sidebar->currentRow(), sidebar->rowOf(SettingsPane::home));
    }
    // The two "Behavior" rows lead to different panes.
    sidebar->setCurrentRow(sidebar->rowOf(SettingsPane::searchSwitchBehavior));
    // Each row is found by its pane, not by its label, since two rows share the label "Behavior".
    EXPECT_EQ(view.selection(), SettingsPane::searchSwitchBehavior);
    sidebar->setCurrentRow(sidebar->rowOf(SettingsPane::switcherBehavior));
    EXPECT_EQ(view.selection(), SettingsPane::switcherBehavior);
}

TEST_F(SettingsShellTest, EverySelectionBuildsAFreshPaneView) {
    SettingsView view(fixture.services, std::string("help"));
    // QPointer clears itself when its widget is destroyed, so it shows whether the first pane view
    // was deleted.
    QPointer<SettingsPaneView> first = view.paneView();
    view.select(SettingsPane::support);
    view.select(SettingsPane::help);
    // The deletion of replaced pane views is only expected after deferred deletes are flushed.
    // Without this the first view could still be alive, even though help was selected again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(view.paneView(), nullptr);
}

TEST_F(SettingsShellTest, RefreshRaisesItsRequestOncePerPress) {
    SettingsView view(fixture.services, std::string("desktops"));
    ASSERT_NE(view.headerAction(), nullptr);
    EXPECT_EQ(view.headerAction()->text(), "Refresh");
    EXPECT_EQ(view.headerAction()->toolTip(), "Re-read your current desktops");
    int raised = 0;
    // The handler counts only false-to-true changes and lowers the flag at once. Each press
    // therefore raises a fresh change, and two clicks must count 2.
    auto consume = view.refreshSpacesRequested().changed.connect([&](bool on) {
        if (!on)
            return;
        ++raised;
        view.refreshSpacesRequested().set(false); // as the pane does
    });
    view.headerAction()->click();
    view.headerAction()->click();
    EXPECT_EQ(raised, 2);
    // The refresh press must leave the unrelated add-application request untouched.
    EXPECT_FALSE(view.addAppRequested().value());
}

TEST_F(SettingsShellTest, AddShortcutShowsOnlyWhileAnApplicationBindingExists) {
    // With no application bindings in the store, the Shortcuts pane shows no header action at all.
    SettingsView view(fixture.services, std::string("shortcuts"));
    EXPECT_EQ(view.headerAction(), nullptr);
    // The binding is an identifier, its chord tokens and its enabled flag. Adding it must make the
    // header action appear without reselecting the pane.
    fixture.store->upsertApplication("Terminal", {"xterm", {"option", "t"}, true});
    ASSERT_NE(view.headerAction(), nullptr);
    EXPECT_EQ(view.headerAction()->text(), "Add Shortcut");
    view.headerAction()->click();
    // The Shortcuts pane takes the request: it opens its sheet and lowers the flag.
    auto* pane = dynamic_cast<ApplicationsSettingsView*>(view.paneView());
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->editorSheet(), nullptr);
    EXPECT_FALSE(view.addAppRequested().value());
    // Removing the only binding must hide the action again, live.
    fixture.store->removeApplication("Terminal");
    EXPECT_EQ(view.headerAction(), nullptr);
    // Other panes have no header action.
    view.select(SettingsPane::general);
    EXPECT_EQ(view.headerAction(), nullptr);
}

TEST_F(SettingsShellTest, DetailColumnCapsTheHeaderAndInsetsThePane) {
    SettingsView view(fixture.services, std::string("help"));
    view.show();
    for (int width : {720, 1040, 1600}) {
        SCOPED_TRACE(width);
        view.resize(width, 600);
        // The pane view's parent is the detail column, and its width is measured after each
        // resize.
        const int column = view.paneView()->parentWidget()->width();
        // For example at 720 wide the column must exceed 720 - 224 - 4 = 492.
        EXPECT_GT(column, width - view.sidebar()->width() - 4); // the divider takes the rest
        // paneColumn maps a column width to a header cap and a horizontal inset; the tolerance of
        // 1 allows for rounding.
        const auto expected = SettingsLayout::paneColumn(column);
        EXPECT_NEAR(view.header()->width(), expected.cap, 1.0);
        EXPECT_NEAR(view.paneView()->horizontalInset(), expected.inset, 1.0);
    }
}

TEST_F(SettingsShellTest, EverySymbolOfTheShellIsInTheCatalog) {
    // First the symbol of each pane, as its info declares it, must resolve in the catalog.
    for (SettingsPane pane : SettingsPanes::allCases) {
        const auto symbol = QString::fromUtf8(SettingsPanes::info(pane).symbol.data());
        EXPECT_TRUE(SymbolCatalog::resolves(symbol)) << symbol.toStdString();
    }
    // The header actions, the menu row, and the Help and About panes' symbols.
    for (const char* symbol : {"arrow.clockwise",
                               "plus",
                               "gearshape",
                               "square.grid.2x2.fill",
                               "list.bullet.rectangle.fill",
                               "macwindow.on.rectangle",
                               "magnifyingglass",
                               "rectangle.split.3x1.fill",
                               "keyboard.fill",
                               "paintpalette.fill",
                               "lightbulb.fill",
                               "circle.fill",
                               "square.dashed",
                               "hammer.fill",
                               "sparkles",
                               "chevron.right",
                               "arrow.up.right",
                               "ladybug.fill",
                               "square.and.arrow.up",
                               "square.and.arrow.down",
                               "arrow.down.circle",
                               "minus.circle.fill"})
        EXPECT_TRUE(SymbolCatalog::resolves(symbol)) << symbol;
}

TEST_F(SettingsShellTest, RendersEachPane) {
    for (SettingsPane pane : SettingsPanes::allCases) {
        // Each pane is opened through its own raw id, the same path a caller naming a pane takes.
        SettingsView view(fixture.services, std::string(SettingsPanes::info(pane).rawValue));
        view.resize(1040, 720);
        const QImage image = test::renderToPng(
            view, "settings-" + QString::fromUtf8(SettingsPanes::info(pane).rawValue.data()));
        // The image is twice the 1040 view width, so the render is taken at a scale of two.
        EXPECT_EQ(image.width(), 2080);
    }
}

// The real window over its controller.
struct SettingsWindowTest : SettingsShellTest {
    // The controller keeps the saved window frame in these simulated defaults, which the test
    // reads back.
    std::shared_ptr<sim::SimUserDefaults> defaults = std::make_shared<sim::SimUserDefaults>();
    // Filled in by the factory below; the window itself is owned by whoever takes the returned
    // unique_ptr.
    SettingsWindowView* view = nullptr;
    // The factory builds a window with no parent and records it in view. The test expects it to
    // run on the first show().
    SettingsWindowController controller{defaults, [this] {
                                            auto w = std::make_unique<SettingsWindowView>(fixture.services,
                                                                                          nullptr);
                                            view = w.get();
                                            return w;
                                        }};
};

TEST_F(SettingsWindowTest, OpensTitledAtItsSizeAndAfterACloseReturnsHome) {
    controller.show();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Ovrik Settings");
    // The default size, kept within the screen's visible frame.
    const auto visible = view->visibleFrame();
    ASSERT_TRUE(visible);
    EXPECT_EQ(view->size(), QSize(std::min(1040, int(visible->width)), std::min(720, int(visible->height))));
    EXPECT_EQ(view->minimumSize(), QSize(720, 500));
    EXPECT_TRUE(view->isVisible());
    view->shell()->select(SettingsPane::help);

    // A second show() while the window is open must not rebuild or reset it.
    controller.show(); // still open: the place in the shell stays
    EXPECT_EQ(view->shell()->selection(), SettingsPane::help);

    // Closing must both hide the window and mark the controller as closed.
    view->close();
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(controller.wasClosed());
    controller.show();
    EXPECT_TRUE(view->isVisible());
    // Reopening after a close starts again at home.
    EXPECT_EQ(view->shell()->selection(), SettingsPane::home);
    // Closing saved where the window was.
    EXPECT_EQ(SettingsWindowController::savedFrame(*defaults), view->frame());
}

TEST_F(SettingsWindowTest, ControlCommaInOurWindowsOpensTheSettings) {
    int opened = 0;
    SettingsShortcut shortcut([&] { ++opened; });
    QWidget window;
    window.show();
    // With Shift held the key text is "<", and this chord must not open the settings, nor must a
    // comma with no modifier.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier, "<");
    QApplication::sendEvent(&window, &other);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, ",");
    QApplication::sendEvent(&window, &plain);
    EXPECT_EQ(opened, 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier, ",");
    // Only bare Control plus comma counts, exactly once, even when sent to an unrelated window.
    QApplication::sendEvent(&window, &press);
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace ovrik
