/*
 * Tests the switcher's panel window and how it behaves over time. The simulated runtime's virtual
 * clock drives the fade in and the fade out. The tests check where the panel is placed, which
 * backing it shows, how the window is cut to the card without a compositor, whether the material
 * is opaque and the text reads on it, and how the overlay host reuses windows from one
 * presentation to the next. A last test converts rectangles and points between toolkit and screen
 * space. Each test builds its panels from the fixture's shared model and desktop look, and tears
 * them down when done.
 */
#include "ui/switcher/SwitcherPanel.h"
#include "platform/sim/SimCompositor.h"
#include "support/VisibleWindows.h"
#include "ui/switcher/QtSwitcherOverlayHost.h"
#include "ui/switcher/ScreenSpace.h"
#include "ui/switcher/SwitcherFixture.h"
#include "ui/switcher/SwitcherView.h"
#include "ui/switcher/ThemeDrawing.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <set>

namespace ovrik {
namespace {

// Gives each test a fresh runtime, desktop look and model.
class SwitcherPanelTest : public testing::Test, public test::SwitcherFixture {};

TEST_F(SwitcherPanelTest, PresentsCentredOnTheScreenAndFadesIn) {
    fill("Terminal", {"one", "two"});
    SwitcherPanel panel(model, *runtime, system, true);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    panel.present(HUDPlacement::menuBarScreen);
    // The panel may be no taller than the available height less 24: an available height of 1000
    // allows 976.
    EXPECT_DOUBLE_EQ(model->maxPanelHeight(), available.height() - 24);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.size(), panel.view()->sizeHint());
    EXPECT_LE(std::abs(panel.geometry().center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(panel.geometry().center().y() - available.center().y()), 1);
    EXPECT_EQ(panel.presentGeneration(), 1);
    // The model only counts as presented once the fade in has run on the virtual clock, and 0.2 s
    // is enough for that.
    EXPECT_FALSE(model->isPresented());
    runtime->advanceSeconds(0.2);
    EXPECT_TRUE(model->isPresented());
    EXPECT_TRUE(panel.watchdogRunning());
    panel.teardown();
}

TEST_F(SwitcherPanelTest, TeardownDuringAFadeOutHidesAtOnceAndSilencesTheCompletion) {
    fill("Terminal", {"one"});
    SwitcherPanel panel(model, *runtime, system, true);
    panel.present(HUDPlacement::mouseScreen);
    // This lets the fade in finish before the dismiss starts.
    runtime->advanceSeconds(0.3);
    int completions = 0;
    panel.dismiss([&] { ++completions; });
    // At 0.05 s the fade out is still running, so the panel is still visible when it is torn down.
    runtime->advanceSeconds(0.05);
    EXPECT_TRUE(panel.isVisible());
    panel.teardown();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.view(), nullptr);
    runtime->advanceSeconds(1);
    EXPECT_EQ(completions, 0);
    // After one present, one dismiss and one teardown the count reads 3, and the completion never
    // ran.
    EXPECT_EQ(panel.presentGeneration(), 3);
}

TEST_F(SwitcherPanelTest, DismissHidesAfterTheFade) {
    SwitcherPanel panel(model, *runtime, system, true);
    panel.present(HUDPlacement::mouseScreen);
    runtime->advanceSeconds(0.3);
    int completions = 0;
    panel.dismiss([&] { ++completions; });
    // With the previous test, this puts the end of the fade out between 0.05 s and 0.12 s.
    runtime->advanceSeconds(0.12);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(completions, 1);
}

TEST_F(SwitcherPanelTest, TheBackingIsTheCardOnlyForGlassAndTranslucentLooks) {
    struct Case {
        ThemePreset preset;
        double transparency;
        // An opaque preset shows its backing as soon as its transparency is above zero, even at
        // 0.002; the desktop's own look and frostglass show it even at zero.
        bool backing;
    } cases[] = {{ThemePreset::followSystem, 0, true},
                 {ThemePreset::frostglass, 0, true},
                 {ThemePreset::gruvbox, 0, false},
                 {ThemePreset::gruvbox, 0.002, true}};
    for (auto c : cases) {
        Appearance a = appearance(c.preset);
        a.transparency = c.transparency;
        model->setAppearance(a);
        // Each case makes its own panel after setting the appearance and tears it down before the
        // next one.
        SwitcherPanel panel(model, *runtime, system, true);
        panel.present(HUDPlacement::mouseScreen);
        EXPECT_EQ(panel.backingVisible(), c.backing);
        panel.teardown();
    }
}

TEST_F(SwitcherPanelTest, WithoutACompositorTheCardIsOpaqueAndTheWindowCutToIt) {
    fill("Terminal", {"one", "two"});
    model->setIsPresented(true);
    for (bool compositing : {true, false}) {
        SwitcherPanel panel(model, *runtime, system, compositing);
        panel.present(HUDPlacement::mouseScreen);
        runtime->advanceSeconds(0.5);
        // The mask is empty only with a compositor; without one, the window is cut to the card.
        EXPECT_EQ(panel.mask().isEmpty(), compositing);
        if (!compositing) {
            // The corner is outside the window; the middle of the top edge is inside.
            EXPECT_FALSE(panel.mask().contains(QPoint(1, 1)));
            // Point (1, 1) falls in the card's rounded corner.
            EXPECT_TRUE(panel.mask().contains(QPoint(panel.width() / 2, 1)));
            // Every pixel the window keeps is painted whole.
            EXPECT_EQ(test::partlyPaintedPixelsInMask(panel), 0);
        }
        // Each case saves its render under its own name, so the two can be compared side by side.
        test::writeRender(panel, compositing ? "switcher-panel-system" : "switcher-panel-system-opaque");
        panel.teardown();
    }
}

// The close key takes a row while the overlay is shown: the window follows the shorter card,
// top edge kept, and without a compositor is cut to it, so nothing of the old card stays below.
TEST_F(SwitcherPanelTest, AShorterListWhileShownTakesTheWindowAndItsCutWithIt) {
    for (bool compositing : {true, false}) {
        SCOPED_TRACE(compositing);
        // The second row is selected; after the refill below, index 1 is still a valid row.
        fill("Terminal", {"one", "two", "three", "four", "five"}, 1);
        SwitcherPanel panel(model, *runtime, system, compositing);
        panel.present(HUDPlacement::mouseScreen);
        runtime->advanceSeconds(0.5);
        const QRect before = panel.geometry();
        if (!compositing)
            test::writeRender(panel, "switcher-close-key-before");

        // The model changes while the panel is shown, and the panel follows it without being
        // presented again.
        fill("Terminal", {"one", "three", "four"}, 1);
        const QSize card = panel.view()->sizeHint();
        ASSERT_LT(card.height(), before.height());
        // The top-left corner stays in place and the size becomes the view's new size hint.
        EXPECT_EQ(panel.geometry(), QRect(before.topLeft(), card));
        if (!compositing) {
            EXPECT_EQ(panel.mask().boundingRect().height(), card.height());
            // Two pixels below the new card's bottom, at mid width, is where the old, taller card
            // used to be.
            EXPECT_FALSE(panel.mask().contains(QPoint(card.width() / 2, card.height() + 2)));
            test::writeRender(panel, "switcher-close-key-after");
        }
        panel.teardown();
    }
}

TEST_F(SwitcherPanelTest, TheMaterialIsOpaqueWhenItMustBeAndTheDesktopsTextReadsOnIt) {
    // Nothing blurs behind the card: the material lets anything through only where the user made
    // it see-through, and where something composites it.
    struct Case {
        bool desktopDark;
        bool compositing;
        bool reduceTransparency;
        double transparency;
        // The material is opaque when the transparency is 0, when nothing composites, or when
        // reduce transparency is on; only a see-through look with a compositor lets things
        // through.
        bool opaque;
    } cases[] = {{false, true, false, 0, true},    {false, true, false, 0.3, false},
                 {false, false, false, 0.3, true}, {false, true, true, 0.3, true},
                 {true, true, false, 0, true},     {true, true, false, 0.3, false},
                 {true, false, false, 0.3, true}};
    fill("Terminal", {"one", "two"});
    model->setIsPresented(true);
    for (auto c : cases) {
        Appearance a = appearance(ThemePreset::followSystem);
        a.transparency = c.transparency;
        model->setAppearance(a);
        system->setDark(c.desktopDark);
        auto state = system->state();
        state.reduceTransparency = c.reduceTransparency;
        system->setState(state);
        // This delivers the simulated desktop's changes before the panel is made.
        runtime->runDue();
        SwitcherPanel panel(model, *runtime, system, c.compositing);
        panel.present(HUDPlacement::mouseScreen);
        runtime->advanceSeconds(0.5);
        const QImage image = panel.grab().toImage();
        // Beside the rows, inside the card's padding: only the material is there.
        const QColor material = image.pixelColor(image.width() - 4, image.height() / 2);
        // A fully opaque pixel there means nothing behind the window shows through.
        EXPECT_EQ(material.alpha() == 255, c.opaque)
            << c.compositing << c.reduceTransparency << c.transparency;
        // These are the two ends of the material for the desktop's scheme, which is what the text
        // sits on.
        const auto [top, bottom] = theme_drawing::backingColors(c.desktopDark);
        for (const QColor& ink : {panel.view()->look().text, panel.view()->look().textSecondary})
            for (const QColor& card : {top, bottom}) {
                // The ink is laid over the card by hand with its own alpha: an ink at alpha 0.6
                // gives 0.6 of the ink plus 0.4 of the card in each channel.
                const double a = ink.alphaF();
                const QColor drawn = QColor::fromRgbF(ink.redF() * a + card.redF() * (1 - a),
                                                      ink.greenF() * a + card.greenF() * (1 - a),
                                                      ink.blueF() * a + card.blueF() * (1 - a));
                // 4.5 to 1 is the contrast the other ink tests require for text.
                EXPECT_GE(theme_drawing::contrastRatio(drawn, card), 4.5) << c.desktopDark;
            }
        panel.teardown();
    }
}

// One overlay after another is shown in the window of the one before, once that one is done:
// never while it still fades out, nor when the compositor came or went in between.
TEST_F(SwitcherPanelTest, TheNextPresentationTakesTheLastOnesWindowOnceItIsDone) {
    fill("Terminal", {"one", "two"});
    auto compositor = std::make_shared<sim::SimCompositor>();
    QtSwitcherOverlayHost host(*runtime, system, compositor);
    // This lists the panels that are shown right now.
    auto visiblePanels = test::visibleWindows<SwitcherPanel>;
    auto presentOne = [&] {
        auto panel = host.makePanel(model);
        panel->present(HUDPlacement::mouseScreen);
        runtime->advanceSeconds(0.3);
        auto shown = visiblePanels();
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown.size() == 1 && shown[0]->view() && shown[0]->view()->isVisible());
        // A window id of 0 stands in when nothing is shown, so the comparisons below still run
        // after a failed expectation.
        return std::pair{panel, shown.empty() ? WId(0) : shown[0]->winId()};
    };

    auto [first, firstWindow] = presentOne();
    first->dismiss({});
    // The 0.5 s lets the fade out end before the panel is let go.
    runtime->advanceSeconds(0.5);
    first.reset();
    auto [second, secondWindow] = presentOne();
    EXPECT_EQ(secondWindow, firstWindow);
    EXPECT_TRUE(model->isPresented());

    // Still fading out when the next one comes: that one gets a window of its own.
    second->dismiss({});
    // At 0.05 s the second panel is still fading out when the third one is presented.
    runtime->advanceSeconds(0.05);
    auto third = host.makePanel(model);
    third->present(HUDPlacement::mouseScreen);
    runtime->advanceSeconds(0.01);
    auto shown = visiblePanels();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0]->winId(), shown[1]->winId());
    third->teardown();
    second.reset();
    third.reset();
    // Everything is released and settled before the compositor changes.
    runtime->advanceSeconds(0.5);

    compositor->compositing = false;
    auto [opaque, opaqueWindow] = presentOne();
    auto shownOpaque = visiblePanels();
    ASSERT_EQ(shownOpaque.size(), 1u);
    // After the compositor goes away, the panel now shown does not composite.
    EXPECT_FALSE(shownOpaque[0]->compositing());
    opaque->teardown();
}

// The window of the layout made ahead of time is made on the display server then, and the first
// presentation shows itself in it.
TEST_F(SwitcherPanelTest, TheFirstPresentationTakesTheWindowLaidOutAheadOfTime) {
    fill("Terminal", {"one", "two"});
    auto compositor = std::make_shared<sim::SimCompositor>();
    QtSwitcherOverlayHost host(*runtime, system, compositor);
    auto preview = std::make_shared<SwitcherViewModel>();
    preview->setAppName("Ovrik");
    preview->setItems({{0, "Window 1"}, {1, "Window 2"}, {2, "Window 3"}});
    // The panels are gathered in a set so the ones made here can be told apart from windows left
    // over by earlier tests.
    auto panels = [] {
        std::set<SwitcherPanel*> all;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* panel = dynamic_cast<SwitcherPanel*>(w))
                all.insert(panel);
        return all;
    };
    const auto before = panels(); // earlier tests' windows, still to be deleted
    host.layoutPreview(preview);
    std::vector<SwitcherPanel*> kept;
    for (SwitcherPanel* panel : panels())
        if (!before.contains(panel))
            kept.push_back(panel);
    ASSERT_EQ(kept.size(), 1u);
    // The native window already exists, but it is hidden and holds no view.
    EXPECT_TRUE(kept[0]->testAttribute(Qt::WA_WState_Created));
    EXPECT_FALSE(kept[0]->isVisible());
    EXPECT_EQ(kept[0]->view(), nullptr);
    const WId made = kept[0]->winId();

    auto panel = host.makePanel(model);
    panel->present(HUDPlacement::mouseScreen);
    runtime->advanceSeconds(0.3);
    auto shown = test::visibleWindows<SwitcherPanel>();
    ASSERT_EQ(shown.size(), 1u);
    // The presentation uses the window made for the preview.
    EXPECT_EQ(shown[0]->winId(), made);
    ASSERT_NE(shown[0]->view(), nullptr);
    // The rows come from the presented model (two), not from the preview's three.
    EXPECT_EQ(shown[0]->view()->rowCount(), 2u);
    panel->teardown();
}

TEST(ScreenSpace, ConvertsBetweenTheToolkitAndScreenSpace) {
    const QRect primary(0, 0, 1000, 800);
    // The y axis is flipped against the primary screen's height of 800: screen y is 800 − (0 +
    // 775) = 25, and in the second case 800 − (−100 + 900) = 0.
    EXPECT_EQ(screen_space::fromToolkit(QRect(0, 0, 1000, 775), primary), (ScreenRect{0, 25, 1000, 775}));
    EXPECT_EQ(screen_space::fromToolkit(QRect(1000, -100, 1200, 900), primary),
              (ScreenRect{1000, 0, 1200, 900}));
    // A point flips on its own: 800 − 790 = 10.
    EXPECT_EQ(screen_space::fromToolkit(QPoint(10, 790), primary), (ScreenPoint{10, 10}));
    // Going back, toolkit y is 800 − (275 + 300) = 225.
    EXPECT_EQ(screen_space::toToolkit(ScreenRect{300, 275, 400, 300}, primary), QRect(300, 225, 400, 300));
}

} // namespace
} // namespace ovrik
