/*
 * Drives SwitcherPanelPresenter against a recording fake surface and the simulated runtime, whose
 * virtual clock is advanced by hand so each fade and timer step can be observed. present places
 * and shows the panel at alpha 0, reaches full alpha by 0.16 s, and marks the view model presented
 * on a later posted turn. dismiss unmarks the model at once, then hides and calls back between
 * 0.11 and 0.12 s later; teardown hides at once. A generation count lets newer work void older
 * pending steps, and a watchdog repairs the panel while it is shown.
 */
#include "core/switcher/SwitcherPanelPresenter.h"
#include "core/support/Log.h"
#include "platform/sim/CapturingLogSink.h"
#include "platform/sim/SimRuntime.h"

#include <gtest/gtest.h>

namespace ovrik {
namespace {

// A window that remembers what was done to it.
struct FakeSurface : SwitcherPanelSurface {
    // Every hook only records. visible stands for both isVisible and isOnScreen, and the window
    // number is fixed at 1234, which is what the log lines print.
    bool floating = false, visible = false, contentDropped = false;
    double alphaValue = 1;
    int orderFronts = 0;
    // placed, desktops and active stay empty until a test sets them; desktops and active are what
    // the watchdog reads to judge whether the window was left on another desktop.
    std::optional<ScreenRect> placed;
    std::optional<std::vector<uint64_t>> desktops;
    std::optional<uint64_t> active;

    void syncAppearance() override {}
    void setFrame(const ScreenRect& f) override { placed = f; }
    bool isFloating() const override { return floating; }
    void makeFloating() override { floating = true; }
    void joinAllDesktops() override {}
    // Setting alphaShows to false acts as having no compositor. alphaWrites counts each setAlpha,
    // so a test can tell a stepped fade from one that writes only its ends.
    bool alphaShows = true;
    int alphaWrites = 0;
    double alpha() const override { return alphaValue; }
    void setAlpha(double a) override {
        alphaValue = a;
        ++alphaWrites;
    }
    bool showsAlpha() const override { return alphaShows; }
    void orderFront() override {
        visible = true;
        ++orderFronts;
    }
    void orderOut() override { visible = false; }
    bool isVisible() const override { return visible; }
    bool isOnScreen() const override { return visible; }
    uint64_t windowNumber() const override { return 1234; }
    std::optional<std::vector<uint64_t>> desktopsOfWindow() const override { return desktops; }
    std::optional<uint64_t> activeDesktop() const override { return active; }
    void dropContent() override { contentDropped = true; }
};

// Members are built in declaration order, so surface exists before panel refers to it and is
// destroyed after panel. panel is created before SetUp installs the log sink, so nothing logged
// during its creation is captured.
class SwitcherPanelPresenterTest : public testing::Test {
protected:
    void SetUp() override { Log::setSink(log); }
    void TearDown() override { Log::setSink(nullptr); }

    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<SwitcherViewModel> model = std::make_shared<SwitcherViewModel>();
    std::shared_ptr<sim::CapturingLogSink> log = std::make_shared<sim::CapturingLogSink>();
    FakeSurface surface;
    std::shared_ptr<SwitcherPanelPresenter> panel = SwitcherPanelPresenter::create(*runtime, model, surface);
    // A 400 × 300 rect that present must pass unchanged to the surface.
    const ScreenRect frame{300, 275, 400, 300};
};

TEST_F(SwitcherPanelPresenterTest, FadesInAndMarksTheModelPresentedOneTurnLater) {
    // The model is marked presented first, to show that creating a presenter resets it.
    model->setIsPresented(true);
    auto fresh = SwitcherPanelPresenter::create(*runtime, model, surface);
    EXPECT_FALSE(model->isPresented()); // a new panel starts unpresented

    fresh->present(frame);
    EXPECT_EQ(surface.placed, frame);
    EXPECT_TRUE(surface.visible);
    EXPECT_TRUE(surface.floating);
    EXPECT_DOUBLE_EQ(surface.alphaValue, 0);
    EXPECT_FALSE(model->isPresented());
    // The line reports generation 1, because this is fresh's first presentation, along with the
    // surface's state right after present.
    EXPECT_TRUE(log->contains("hud", "panel.present gen=1 win=1234 isVisible=true alpha=0.0 level=101 "
                                     "isPresented=false occ=vis winSpaces=[] active=none"));
    // runDue runs the posted step, and only then is the model marked presented.
    runtime->runDue();
    EXPECT_TRUE(model->isPresented());
    // Halfway through the fade alpha is near 0.5; at 0.16 s it is exactly 1 and the watchdog is
    // running.
    runtime->advanceSeconds(0.08);
    EXPECT_NEAR(surface.alphaValue, 0.5, 0.11);
    runtime->advanceSeconds(0.08);
    EXPECT_DOUBLE_EQ(surface.alphaValue, 1);
    EXPECT_TRUE(fresh->watchdogRunning());
}

// Without a compositor the fades are not seen: they last as long, with no frames in between.
TEST_F(SwitcherPanelPresenterTest, AFadeNobodyCanSeeSetsOnlyItsEnds) {
    surface.alphaShows = false;
    panel->present(frame);
    // Only the ends are written: 0 now and 1 once 0.16 s have passed, two writes in all.
    EXPECT_DOUBLE_EQ(surface.alphaValue, 0);
    runtime->advanceSeconds(0.08);
    EXPECT_DOUBLE_EQ(surface.alphaValue, 0);
    runtime->advanceSeconds(0.08);
    EXPECT_DOUBLE_EQ(surface.alphaValue, 1);
    EXPECT_EQ(surface.alphaWrites, 2);
    bool hidden = false;
    panel->dismiss([&] { hidden = true; });
    // After 0.1 s the fade-out still shows the panel. By 0.13 s the panel is hidden and the
    // completion has run, and the fade-out has added a single alpha write.
    runtime->advanceSeconds(0.1);
    EXPECT_TRUE(surface.visible);
    EXPECT_FALSE(hidden);
    runtime->advanceSeconds(0.03);
    EXPECT_FALSE(surface.visible);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(surface.alphaWrites, 3);
}

// Two presentations post two marking steps, but the change handler sees isPresented true only
// once, so just one of them marks the model.
TEST_F(SwitcherPanelPresenterTest, OnlyTheNewestPresentationMarksTheModel) {
    panel->present(frame);
    panel->present(frame);
    EXPECT_EQ(panel->generation(), 2);
    int presentedWrites = 0;
    auto c = model->changed.connect([&] { presentedWrites += model->isPresented(); });
    runtime->runDue();
    EXPECT_EQ(presentedWrites, 1);

    // A teardown after present also voids that presentation's pending step, so the model stays
    // unpresented.
    panel->present(frame);
    panel->teardown();
    runtime->runDue();
    EXPECT_FALSE(model->isPresented());
}

TEST_F(SwitcherPanelPresenterTest, DismissHidesAfterTheFadeAndThenCallsBack) {
    panel->present(frame);
    runtime->advanceSeconds(0.2);
    int completions = 0;
    panel->dismiss([&] { ++completions; });
    // dismiss unmarks the model and stops the watchdog before any fade frame.
    EXPECT_FALSE(model->isPresented());
    EXPECT_FALSE(panel->watchdogRunning());
    // At 0.11 s the panel is still shown and not fully transparent. At 0.12 s it is hidden with
    // its content dropped and alpha back to 0, and the completion has run exactly once.
    runtime->advanceSeconds(0.11);
    EXPECT_TRUE(surface.visible);
    EXPECT_GT(surface.alphaValue, 0);
    runtime->advanceSeconds(0.01);
    EXPECT_FALSE(surface.visible);
    EXPECT_TRUE(surface.contentDropped);
    EXPECT_DOUBLE_EQ(surface.alphaValue, 0);
    EXPECT_EQ(completions, 1);
}

// Each case starts a fade-out and, 0.05 s in, does newer work: a teardown, another presentation,
// or the model marked presented again. The completion must never run, even well after the fade
// would have ended. Every case has its own surface and presenter but shares the fixture's model.
TEST_F(SwitcherPanelPresenterTest, NewerWorkSilencesAFadeOutCompletion) {
    struct Case {
        const char* name;
        std::function<void(SwitcherPanelPresenter&, SwitcherViewModel&)> meanwhile;
    } cases[] = {
        {"teardown", [](SwitcherPanelPresenter& p, SwitcherViewModel&) { p.teardown(); }},
        {"presentation",
         [](SwitcherPanelPresenter& p, SwitcherViewModel&) {
             p.present({0, 0, 10, 10});
         }},
        {"presented again", [](SwitcherPanelPresenter&, SwitcherViewModel& m) { m.setIsPresented(true); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSurface s;
        auto p = SwitcherPanelPresenter::create(*runtime, model, s);
        p->present(frame);
        runtime->advanceSeconds(0.2);
        int completions = 0;
        p->dismiss([&] { ++completions; });
        runtime->advanceSeconds(0.05);
        c.meanwhile(*p, *model);
        runtime->advanceSeconds(0.2);
        EXPECT_EQ(completions, 0);
        p->teardown();
    }
}

// The presenter and then its surface are destroyed while the fade-out is pending. A full second
// then passes, and the completion must not run.
TEST_F(SwitcherPanelPresenterTest, ADismissOutlivedByItsPanelDoesNothing) {
    auto s = std::make_unique<FakeSurface>();
    auto p = SwitcherPanelPresenter::create(*runtime, model, *s);
    p->present(frame);
    int completions = 0;
    p->dismiss([&] { ++completions; });
    p.reset();
    s.reset();
    runtime->advanceSeconds(1);
    EXPECT_EQ(completions, 0);
}

// A teardown 0.05 s into the fade-in hides the panel, zeroes alpha, drops content and stops the
// watchdog within the call. Later clock advances must not resume the fade.
TEST_F(SwitcherPanelPresenterTest, TeardownHidesAtOnce) {
    panel->present(frame);
    runtime->advanceSeconds(0.05);
    panel->teardown();
    EXPECT_FALSE(surface.visible);
    EXPECT_DOUBLE_EQ(surface.alphaValue, 0);
    EXPECT_TRUE(surface.contentDropped);
    EXPECT_FALSE(panel->watchdogRunning());
    runtime->advanceSeconds(1);
    EXPECT_DOUBLE_EQ(surface.alphaValue, 0); // the fade-in does not come back
}

// The watchdog ticks 0.25 s apart here. Once the fade-in is over, alpha, the floating level and
// the presented flag are disturbed, and one tick restores all three without a log line.
TEST_F(SwitcherPanelPresenterTest, WatchdogRestoresSilentlyOrRecoversWithALogLine) {
    panel->present(frame);
    runtime->advanceSeconds(0.3);
    log->clear();

    surface.alphaValue = 0.5;
    surface.floating = false;
    model->setIsPresented(false);
    runtime->advanceSeconds(0.25);
    EXPECT_DOUBLE_EQ(surface.alphaValue, 1);
    EXPECT_TRUE(surface.floating);
    EXPECT_TRUE(model->isPresented());
    EXPECT_TRUE(log->messages("hud").empty());

    // Left on another desktop.
    surface.desktops = std::vector<uint64_t>{3};
    surface.active = 5;
    const int fronts = surface.orderFronts;
    runtime->advanceSeconds(0.25);
    EXPECT_EQ(surface.orderFronts, fronts + 1);
    ASSERT_EQ(log->messages("hud").size(), 1u);
    EXPECT_EQ(log->messages("hud")[0],
              "watchdog recover notOrderedIn=false captured=true win=1234 isVisible=true "
              "alpha=1.0 level=101 isPresented=true occ=vis winSpaces=[3] active=5");

    // Several desktops or none say nothing about being captured; only visibility counts then.
    log->clear();
    // With two desktops listed no capture is found and nothing is logged. Once the window is not
    // visible, notOrderedIn=true brings the recovery, occ reads occl because isOnScreen follows
    // visible, and the panel is ordered front again.
    surface.desktops = std::vector<uint64_t>{3, 4};
    runtime->advanceSeconds(0.25);
    EXPECT_TRUE(log->messages("hud").empty());
    surface.visible = false;
    runtime->advanceSeconds(0.25);
    ASSERT_EQ(log->messages("hud").size(), 1u);
    EXPECT_EQ(log->messages("hud")[0],
              "watchdog recover notOrderedIn=true captured=false win=1234 isVisible=false "
              "alpha=1.0 level=101 isPresented=true occ=occl winSpaces=[3, 4] active=5");
    EXPECT_TRUE(surface.visible);
}

TEST_F(SwitcherPanelPresenterTest, AWatchdogTickDuringTheFadeInCompletesTheAppearance) {
    panel->present(frame);
    // The posted step has not run yet and the fade has barely started.
    model->setIsPresented(false);
    // After 250 ms, the watchdog's first tick, alpha is 1 and the model is presented, even though
    // the model was unmarked before the posted step ran.
    runtime->advance(platform::millis(250));
    EXPECT_DOUBLE_EQ(surface.alphaValue, 1);
    EXPECT_TRUE(model->isPresented());
}

} // namespace
} // namespace ovrik
