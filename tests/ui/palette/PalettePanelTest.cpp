/*
 * Tests the palette panel window, and the host that builds it, against a simulated runtime,
 * desktop, workspace and displays. It covers where present() places the panel, which front process
 * it remembers, and when losing activation reports a resign. It also covers how the host reuses
 * one kept panel across openings. Presenting marks the model presented only on the next event-loop
 * turn, and dropped panels go through deferred deletes. The tests therefore run processEvents or
 * sendPostedEvents at those points before checking.
 */
#include "ui/palette/PalettePanel.h"
#include "ui/palette/PaletteList.h"
#include "ui/palette/PaletteSearchField.h"
#include "ui/palette/PaletteView.h"
#include "ui/palette/QtPalettePanelHost.h"

#include "platform/sim/SimCompositor.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimSystemAppearance.h"
#include "platform/sim/SimWorkspace.h"
#include "support/VisibleWindows.h"
#include "ui/switcher/SwitcherFixture.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace ovrik;

namespace {

// Members are built in declaration order: the runtime first, then the appearance and desktop that
// take it, then the workspace and displays that take the desktop. Moving one above what it uses
// would hand it an unmade pointer.
class PalettePanelTest : public testing::Test {
protected:
    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimSystemAppearance> system = std::make_shared<sim::SimSystemAppearance>(*runtime);
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(runtime);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<sim::SimDisplays> displays = std::make_shared<sim::SimDisplays>(desktop);
    std::shared_ptr<PaletteViewModel> model = std::make_shared<PaletteViewModel>();

    void SetUp() override {
        // The main display spans x 0 to 1440, 900 tall, and the side display starts right of it at
        // x 1440, 1280 by 800. The expected placements below are computed from these numbers.
        desktop->addDisplay("main", {1}, {0, 0, 1440, 900});
        desktop->addDisplay("side", {2}, {1440, 0, 1280, 800});
        // Process 42 is made frontmost so that present() has a front application to remember.
        desktop->addProcess(42, "org.editor", "Editor");
        desktop->setFrontmost(42);
    }
    // Sends a bare event of the given type synchronously, standing in for the activation changes
    // the window system would deliver.
    static void send(QWidget* w, QEvent::Type type) {
        QEvent e(type);
        QApplication::sendEvent(w, &e);
    }
};

} // namespace

TEST_F(PalettePanelTest, PresentsOnThePointersScreenAndRemembersTheFrontApplication) {
    struct Case {
        HUDPlacement placement;
        platform::Point pointer;
        int x, top; // global display space
    };
    // The expected x centres the 640-wide panel on the chosen screen: for the side screen 1440 +
    // 1280/2 - 320 = 1760, for the main screen 1440/2 - 320 = 400. The expected top is 18 % of the
    // screen height: 0.18 × 900 = 162 on main, 0.18 × 800 = 144 on the side.
    const Case cases[] = {
        {HUDPlacement::mouseScreen, {1500, 100}, 1440 + 640 - 320, 144}, // 18 % of 800 below the side top
        {HUDPlacement::menuBarScreen, {1500, 100}, 720 - 320, 162}, // the main screen whatever the pointer
        {HUDPlacement::mouseScreen, {9000, 9000}, 720 - 320, 162},  // on no screen: the main one
    };
    for (const auto& c : cases) {
        desktop->setPointer(c.pointer);
        // Each case builds its own view and panel, so nothing from one placement carries over to
        // the next.
        auto* view = new PaletteView(model, {}, *runtime, system);
        PalettePanel panel(model, view, workspace, displays, true);
        panel.present(c.placement);
        EXPECT_EQ(panel.x(), c.x);
        EXPECT_EQ(panel.y(), c.top);
        EXPECT_EQ(panel.width(), 640);
        // The remembered front application is the one that was frontmost when present() ran,
        // process 42.
        EXPECT_EQ(panel.previousFrontPid(), std::optional<int32_t>(42));
        EXPECT_TRUE(panel.isVisible());
        EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
        panel.hideNow();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(panel.windowOpacity(), 0.0); // no fade-out
    }
}

TEST_F(PalettePanelTest, LosingTheKeyboardClosesOnlyAFullyPresentedPanelThatHadIt) {
    auto* view = new PaletteView(model, {}, *runtime, system);
    PalettePanel panel(model, view, workspace, displays, true);
    int resigned = 0;
    panel.onResignKey = [&] { ++resigned; };
    panel.present(HUDPlacement::mouseScreen);
    EXPECT_FALSE(model->isPresented()); // until the next turn of the event loop
    // This activation and its loss arrive before the deferred turn, while the panel is not yet
    // fully presented, so no resign is reported.
    send(&panel, QEvent::WindowActivate);
    send(&panel, QEvent::WindowDeactivate);
    EXPECT_EQ(resigned, 0);
    QApplication::processEvents();
    EXPECT_TRUE(model->isPresented());
    // Once the panel is fully presented, taking and then losing activation reports exactly one
    // resign.
    send(&panel, QEvent::WindowActivate);
    send(&panel, QEvent::WindowDeactivate);
    EXPECT_EQ(resigned, 1);

    // A new presentation forgets that the panel had the keyboard.
    panel.present(HUDPlacement::mouseScreen);
    QApplication::processEvents();
    // No WindowActivate has arrived since this presentation, so the deactivate finds no keyboard
    // to lose and reports nothing.
    send(&panel, QEvent::WindowDeactivate);
    EXPECT_EQ(resigned, 1);
}

TEST_F(PalettePanelTest, HostBuildsPanelsAndWarmsUpWithoutShowingAnything) {
    QtPalettePanelHost host(*runtime, workspace, displays, system, std::make_shared<sim::SimCompositor>());
    // Warming up prepares the view ahead of time, yet no top-level window may be visible
    // afterwards.
    host.warmUpView();
    // One list: each call makes a new one, and iterators of two lists make no range.
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }));
    bool resigned = false;
    // The third argument is the resign callback, which must not run merely because the handle
    // hides and is dropped.
    auto handle = host.makePanel(model, {}, [&] { resigned = true; });
    handle->present(HUDPlacement::mouseScreen);
    EXPECT_EQ(handle->previousFrontPid(), std::optional<int32_t>(42));
    handle->hide();
    // Hiding through the handle also clears the model's presented state.
    EXPECT_FALSE(model->isPresented());
    handle.reset(); // the window goes once the event loop runs
    // Running the deferred deletes now makes sure any resign the teardown could cause has already
    // happened before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(resigned);
}

TEST_F(PalettePanelTest, HostShowsTheLastPanelAgainAsANewOneWouldBe) {
    QtPalettePanelHost host(*runtime, workspace, displays, system, std::make_shared<sim::SimCompositor>());
    std::vector<PaletteItem> rows;
    // Forty rows give the list room to scroll, so a scroll value of 200 can be set and its reset
    // checked later.
    for (uint32_t i = 1; i <= 40; ++i) {
        PaletteItem row;
        row.id = i;
        row.windowTitle = "Window " + std::to_string(i);
        row.appName = "Editor";
        rows.push_back(row);
    }
    model->setItems(rows);
    std::vector<std::string> cancelled;
    // Each opening gets callbacks whose cancel records the opening's own name, which shows which
    // opening the reused window is acting for.
    auto callbacks = [&](const std::string& opening) {
        PaletteViewCallbacks c;
        c.onCancel = [&cancelled, opening] { cancelled.push_back(opening); };
        return c;
    };
    // shown is a function that lists the visible PalettePanel windows at the moment it is called.
    auto shown = test::visibleWindows<PalettePanel>;

    auto first = host.makePanel(model, callbacks("first"), {});
    first->present(HUDPlacement::mouseScreen);
    QApplication::processEvents();
    // Advancing one simulated second lets the entrance animation finish, so the opacity reaches 1.
    runtime->advanceSeconds(1);
    ASSERT_EQ(shown().size(), 1u);
    PalettePanel* panel = shown().front();
    EXPECT_EQ(panel->content()->entranceFrame().opacity, 1);
    panel->content()->list()->verticalScrollBar()->setValue(200);
    first->hide();
    first.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The same window again, entering from hidden at the top of the list, acting for the new opening.
    auto second = host.makePanel(model, callbacks("second"), {});
    second->present(HUDPlacement::mouseScreen);
    // The host hands back the very same window object rather than a new one.
    ASSERT_EQ(shown(), std::vector<PalettePanel*>{panel});
    // The reused window restarts its entrance from transparent and scrolls back to the top.
    EXPECT_EQ(panel->content()->entranceFrame().opacity, 0);
    EXPECT_EQ(panel->content()->list()->verticalScrollBarValue(), 0);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape in the search field must reach the second opening's cancel, not the first's.
    QApplication::sendEvent(panel->content()->searchField(), &escape);
    EXPECT_EQ(cancelled, std::vector<std::string>{"second"});

    // While it is held, and for another model, a panel of its own.
    auto held = host.makePanel(model, callbacks("third"), {});
    // While the second handle is still held, another opening gets a separate window, so two
    // windows are visible.
    held->present(HUDPlacement::mouseScreen);
    EXPECT_EQ(shown().size(), 2u);
    held.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Dropping the extra handle and running the deferred deletes leaves only the kept panel
    // visible.
    EXPECT_EQ(shown(), std::vector<PalettePanel*>{panel});
    second->hide();
    second.reset();
    // A different model gets a different panel, even though the kept panel is now free.
    auto forOther = host.makePanel(std::make_shared<PaletteViewModel>(), callbacks("other"), {});
    forOther->present(HUDPlacement::mouseScreen);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown().front(), panel);
}

// The size or the theme changed between two openings (Size 150 % to 80 % in the settings, or
// the scale in the configuration): the kept panel opens at once as a new one would, before its
// first frame, whether it grows or shrinks, with or without a compositor.
TEST_F(PalettePanelTest, TheKeptPanelOpensAtTheNewSizeAndTheme) {
    std::vector<PaletteItem> rows;
    for (uint32_t i = 1; i <= 6; ++i) {
        PaletteItem row;
        row.id = i;
        row.windowTitle = "Window " + std::to_string(i);
        row.appName = "Editor";
        rows.push_back(row);
    }
    // Builds an appearance from the defaults with only the scale and the theme preset changed.
    auto look = [](double scale, ThemePreset preset) {
        Appearance a = Appearance::defaultValue();
        a.scale = scale;
        a.themePreset = preset;
        return a;
    };
    struct Step {
        Appearance appearance;
        const char* render;
    };
    // The scale goes 1.5, down to 0.8, back to 1.5 with another preset, then to 1.0, so the kept
    // panel has to both shrink and grow.
    const std::vector<Step> steps{
        {look(1.5, ThemePreset::tokyoNight), "palette-kept-150"},
        {look(0.8, ThemePreset::tokyoNight), "palette-kept-150-then-80"},
        {look(1.5, ThemePreset::solarizedDark), "palette-kept-80-then-150-new-theme"},
        {look(1.0, ThemePreset::solarizedDark), "palette-kept-150-then-100"}};
    // Each pass makes its own host, so a panel kept in the compositing pass is never reused in the
    // pass without a compositor.
    for (bool compositing : {true, false}) {
        SCOPED_TRACE(compositing);
        auto compositor = std::make_shared<sim::SimCompositor>();
        compositor->compositing = compositing;
        QtPalettePanelHost host(*runtime, workspace, displays, system, compositor);
        model->setItems(rows);
        PalettePanel* kept = nullptr;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.render);
            model->setAppearance(step.appearance);
            // What a panel made for this opening measures.
            auto* freshView = new PaletteView(model, {}, *runtime, system);
            PalettePanel fresh(model, freshView, workspace, displays, compositing);
            fresh.present(HUDPlacement::mouseScreen);
            fresh.hideNow();

            auto handle = host.makePanel(model, {}, {});
            handle->present(HUDPlacement::mouseScreen);
            const auto shown = test::visibleWindows<PalettePanel>();
            ASSERT_EQ(shown.size(), 1u);
            PalettePanel* panel = shown.front();
            // From the second step on, the host must return the window it returned in the step
            // before.
            if (kept) {
                ASSERT_EQ(panel, kept); // the same window, not a new one
            }
            kept = panel;
            // The kept panel's frame, its content filling it from the origin, the search row
            // height and the mask bounds must all equal the fresh panel's, checked right after
            // present() and before any event-loop turn.
            EXPECT_EQ(panel->geometry(), fresh.geometry());
            EXPECT_EQ(panel->content()->geometry(), QRect(QPoint(0, 0), panel->size()));
            EXPECT_EQ(panel->content()->searchField()->parentWidget()->height(),
                      freshView->searchField()->parentWidget()->height());
            EXPECT_EQ(panel->mask().boundingRect(), fresh.mask().boundingRect());
            if (compositing)
                test::writeRender(*panel, step.render);
            // Let the presentation settle and the animation finish before hiding, as a real
            // opening would.
            QApplication::processEvents();
            runtime->advanceSeconds(1);
            handle->hide();
            handle.reset();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(PalettePanelTest, WithoutACompositorTheWindowIsOpaqueAndCutToTheCard) {
    for (bool compositing : {true, false}) {
        auto* view = new PaletteView(model, {}, *runtime, system);
        PalettePanel panel(model, view, workspace, displays, compositing);
        panel.present(HUDPlacement::mouseScreen);
        // With a compositor the window is translucent; without one, the view's look is switched to
        // draw opaque colours only.
        EXPECT_EQ(panel.testAttribute(Qt::WA_TranslucentBackground), compositing);
        EXPECT_EQ(view->look().opaqueOnly, !compositing);
        // The corner is outside the window; the middle of the top edge is inside.
        EXPECT_FALSE(panel.mask().contains(QPoint(1, 1)));
        // The mask cuts away the rounded corner at (1, 1) but keeps the midpoint of the top edge.
        EXPECT_TRUE(panel.mask().contains(QPoint(panel.width() / 2, 1)));
        // Every pixel the window keeps is painted whole.
        if (!compositing) {
            EXPECT_EQ(test::partlyPaintedPixelsInMask(panel), 0);
        }
        panel.hideNow();
    }
}
