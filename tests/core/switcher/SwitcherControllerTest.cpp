#include "core/switcher/SwitcherTestDesktop.h"

#include "core/palette/SystemPaletteWindowSource.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ovrik;
using Phase = SwitcherController::Phase;
using test::SwitcherTestDesktop;

namespace {
const char* kScan = SwitcherController::scanQueueLabel;
}

TEST(SwitcherController, ResolutionOutcomes) {
    struct Case {
        const char* name;
        bool running;
        bool launchOption;
        uint32_t windows;
        bool alwaysShow;
        bool serverFails;
        std::vector<uint32_t> activated;
        size_t launches;
        bool appActivated;
        int64_t generation;
        std::string logLine;
    };
    const std::vector<Case> cases{
        {"not running, launch on",
         false,
         true,
         0,
         false,
         false,
         {},
         1,
         false,
         0,
         "Editor (com.example.editor): no running app resolved"},
        {"not running, launch off",
         false,
         false,
         0,
         false,
         false,
         {},
         0,
         false,
         0,
         "Editor (com.example.editor): no running app resolved"},
        {"one window: activated at once", true, true, 1, false, false, {1}, 0, false, 0, ""},
        {"no window, confirmed: the application comes forward",
         true,
         true,
         0,
         false,
         false,
         {},
         0,
         true,
         0,
         ""},
        {"no window, unconfirmed: nothing",
         true,
         true,
         0,
         false,
         true,
         {},
         0,
         false,
         0,
         "Editor: unconfirmed-empty; not activating (avoids spurious reopen)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        if (!c.running)
            t.desktop->exitProcess(t.pid);
        t.setOptions([&](Options& o) {
            o.launchApplication = c.launchOption;
            o.alwaysShowSwitcher = c.alwaysShow;
        });
        t.addWindows(c.windows);
        t.desktop->addProcess(300, "com.example.other", "Other"); // the desktop is never empty
        t.desktop->addWindow(99, 300, 11, "Other");
        if (c.serverFails)
            t.desktop->injectFailure("queryWindows", -1);
        t.press();
        t.release();
        t.settle();
        EXPECT_EQ(t.controller->phase(), Phase::idle);
        EXPECT_EQ(t.activated(), c.activated);
        EXPECT_EQ(t.workspace->launches().size(), c.launches);
        EXPECT_EQ(t.journalHas("activate pid=100"), c.appActivated);
        EXPECT_EQ(t.controller->sessionGeneration(), c.generation);
        EXPECT_EQ(t.overlays->panels, 0);
        if (!c.logLine.empty()) {
            auto lines = t.log->messages("windows");
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.logLine), lines.end());
        }
        if (!c.activated.empty()) {
            EXPECT_EQ(t.controller->mru().front(), c.activated.front());
            EXPECT_EQ(t.stats->counts().at("com.example.editor"), 1);
        }
    }
}

TEST(SwitcherController, SelectionAtResolution) {
    struct Case {
        const char* name;
        bool active;
        std::optional<uint32_t> focused;
        uint32_t windows;
        bool alwaysShow;
        std::vector<uint32_t> rows;
        int64_t selection;
        std::optional<uint32_t> current;
    };
    const std::vector<Case> cases{
        {"active, focused among five: the window used before it", true, 3, 5, false, {3, 1, 2, 4, 5}, 1, 3},
        {"active, focused not listed: its id still leads the order", true, 9, 3, false, {1, 2, 3}, 0, 9},
        {"inactive: the most recent window", false, 3, 5, false, {1, 2, 3, 4, 5}, 0, std::nullopt},
        {"one window shown on request: row 0 even when focused", true, 1, 1, true, {1}, 0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        t.addWindows(c.windows);
        if (!c.active)
            t.desktop->setFrontmost(std::nullopt);
        t.setOptions([&](Options& o) {
            o.alwaysShowSwitcher = c.alwaysShow;
            o.hudDisplayDelayMs = 0;
        });
        if (c.focused == 9u) { // minimised, and minimised windows are left out
            t.desktop->addWindow(9, t.pid, 11, "Nine");
            t.desktop->updateWindow(9, [](sim::SimWindow& w) { w.minimized = true; });
            t.setOptions([&](Options& o) { o.includeMinimizedWindows = false; });
        }
        t.desktop->setFocusedWindow(t.pid, c.focused);
        t.press();
        t.settle();
        ASSERT_EQ(t.controller->phase(), Phase::switching);
        EXPECT_EQ(t.rows(), c.rows);
        EXPECT_EQ(t.controller->viewModel()->selection(), c.selection);
        EXPECT_EQ(t.controller->viewModel()->currentWindowId(), c.current);
        EXPECT_EQ(t.controller->mru().empty() ? std::nullopt : std::optional(t.controller->mru().front()),
                  c.active ? c.focused : std::nullopt);
    }
}

TEST(SwitcherController, QuickPressAndReleaseGoesBackToThePreviousWindow) {
    SwitcherTestDesktop t;
    t.addWindows(5);
    t.desktop->setFocusedWindow(t.pid, 3);
    t.press();
    t.rt->runDue();
    t.release();
    t.settle();
    EXPECT_EQ(t.activated(), std::vector<uint32_t>{1});
    EXPECT_EQ(t.controller->mru(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(t.overlays->panels, 0);
    // The next press offers the two known windows first, newest first, then the rest as listed.
    t.desktop->setFocusedWindow(t.pid, 1);
    t.setOptions([&](Options& o) { o.hudDisplayDelayMs = 0; });
    t.press();
    t.settle();
    EXPECT_EQ(t.rows(), (std::vector<uint32_t>{1, 3, 2, 4, 5}));
    EXPECT_EQ(t.controller->viewModel()->selection(), 1);
}

TEST(SwitcherController, RegistryHitSkipsTheScanAndAsksForARefresh) {
    SwitcherTestDesktop t;
    t.addWindows(2);
    t.registry->known[t.pid] = {Window(7, t.pid, "Seven", std::nullopt, std::nullopt),
                                Window(8, t.pid, "Eight", std::nullopt, std::nullopt)};
    t.setOptions([&](Options& o) { o.hudDisplayDelayMs = 0; });
    t.press();
    t.rt->runDue();
    EXPECT_EQ(t.controller->phase(), Phase::switching);
    EXPECT_EQ(t.rows(), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(t.registry->reconciles, std::vector<int32_t>{t.pid});
    EXPECT_EQ(t.rt->pendingCount(kScan), 0u);
}

TEST(SwitcherController, PresentationDelay) {
    struct Case {
        const char* name;
        int64_t delayMs;
        double releaseAfter; // seconds after the windows arrive; negative: never
        bool shownBeforeRelease;
        Phase phaseAtRelease;
    };
    const std::vector<Case> cases{
        {"zero: shown with the result", 0, 0.0, true, Phase::switching},
        {"negative: shown with the result", -50, 0.0, true, Phase::switching},
        {"200: pending, release within commits without an overlay", 200, 0.199, false, Phase::pending},
        {"200: shown once it passes", 200, 0.2, true, Phase::switching},
        {"largest integer: waits without overflowing", std::numeric_limits<int64_t>::max(), 3600, false,
         Phase::pending},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        t.addWindows(3);
        t.setOptions([&](Options& o) { o.hudDisplayDelayMs = c.delayMs; });
        t.press();
        t.rt->runDue(); // resolution, scan and result
        t.rt->advanceSeconds(c.releaseAfter);
        EXPECT_EQ(t.overlays->panels, c.shownBeforeRelease ? 1 : 0);
        EXPECT_EQ(t.controller->phase(), c.phaseAtRelease);
        t.release();
        t.settle();
        EXPECT_EQ(t.controller->phase(), Phase::idle);
        EXPECT_EQ(t.activated(), std::vector<uint32_t>{1});
        EXPECT_EQ(t.overlays->panels, c.shownBeforeRelease ? 1 : 0);
        EXPECT_EQ(t.usage.size(), c.shownBeforeRelease ? 1u : 0u);
        if (c.shownBeforeRelease) {
            EXPECT_EQ(t.overlays->events, (std::vector<std::string>{"present 1", "teardown 1"}));
        }
    }
}

// The release reads the desktop once, before the overlay goes (on a real display its going keeps
// the server busy a while), and the activation's steps answer from that reading, on the
// activation's queue too, so nothing waits for the server before the activation is asked for.
TEST(SwitcherController, TheActivationAnswersFromAReadingMadeBeforeTheOverlayGoes) {
    SwitcherTestDesktop t;
    t.addWindows(3);
    t.setOptions([](Options& o) { o.hudDisplayDelayMs = 0; });
    t.press();
    t.rt->runDue();
    ASSERT_EQ(t.overlays->panels, 1);
    t.overlays->events.clear();
    t.server->onReading = [&](const std::string& e) { t.overlays->events.push_back(e); };
    t.release();
    t.settle();
    EXPECT_EQ(t.activated(), std::vector<uint32_t>{1});
    const std::vector<std::string> release(t.overlays->events.begin(),
                                           t.overlays->events.begin() +
                                               std::min<std::ptrdiff_t>(5, std::ssize(t.overlays->events)));
    // The release's own hold, the origin's on the caller's thread, the steps' on the queue.
    EXPECT_EQ(release, (std::vector<std::string>{"read 1", "hold 1", "teardown 1", "hold 1", "hold 1"}));
}

TEST(SwitcherController, ReleaseWhileResolvingCommitsWithoutOverlay) {
    SwitcherTestDesktop t;
    t.addWindows(3);
    t.setOptions([&](Options& o) { o.hudDisplayDelayMs = 0; });
    t.press();
    t.release();
    EXPECT_EQ(t.controller->phase(), Phase::resolving);
    EXPECT_TRUE(t.controller->isSessionActive());
    t.settle();
    EXPECT_EQ(t.controller->phase(), Phase::idle);
    EXPECT_EQ(t.activated(), std::vector<uint32_t>{1});
    EXPECT_EQ(t.overlays->panels, 0);
    EXPECT_TRUE(t.usage.empty());
    EXPECT_EQ(t.controller->sessionGeneration(), 1);
}

TEST(SwitcherController, LateScanNeverReachesALaterChord) {
    struct Case {
        const char* name;
        bool secondChord;
    };
    for (auto c : {Case{"escape alone", false}, Case{"escape, then another chord", true}}) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        t.addWindows(3);
        t.desktop->addProcess(200, "com.example.viewer", "Viewer");
        t.desktop->addWindow(21, 200, 11, "V1");
        t.desktop->addWindow(22, 200, 11, "V2");
        t.setOptions([&](Options& o) { o.hudDisplayDelayMs = 0; });
        t.press();
        t.rt->runNext("main"); // resolution: the scan is queued
        t.key(53);             // Escape while resolving
        EXPECT_EQ(t.controller->phase(), Phase::idle);
        if (c.secondChord) {
            t.controller->shortcutTriggered({"Viewer", "com.example.viewer", ParsedShortcut{}}, 9);
            t.rt->runNext("main"); // the viewer's scan is queued behind the editor's
        }
        t.rt->runNext(kScan);  // the editor's scan
        t.rt->runNext("main"); // its result
        auto lines = t.log->messages("windows");
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), "Editor: finishResolve dropped (state changed); windows=3"),
            lines.end());
        EXPECT_EQ(t.controller->phase(), c.secondChord ? Phase::resolving : Phase::idle);
        t.settle();
        EXPECT_EQ(t.rows(), c.secondChord ? (std::vector<uint32_t>{22, 21}) : std::vector<uint32_t>{});
        EXPECT_TRUE(t.activated().empty());
    }
}

TEST(SwitcherController, MostRecentUseKeepsTheNewest128) {
    SwitcherTestDesktop t;
    for (uint32_t id = 1; id <= 129; ++id) {
        t.desktop->addWindow(id, t.pid, 11, "W");
        t.press();
        t.settle();
        t.desktop->removeWindow(id);
    }
    ASSERT_EQ(t.controller->mru().size(), 128u);
    EXPECT_EQ(t.controller->mru().front(), 129u);
    EXPECT_EQ(t.controller->mru().back(), 2u);
}

TEST(SwitcherController, AFadingOverlayLeavesANewerOneAlone) {
    SwitcherTestDesktop t;
    t.addWindows(3);
    t.setOptions([&](Options& o) { o.hudDisplayDelayMs = 0; });
    t.press();
    t.settle();
    t.key(53); // Escape: the first overlay fades out
    t.press();
    t.settle();
    ASSERT_EQ(t.overlays->fades.size(), 1u);
    t.overlays->fades.front()(); // the first fade completes
    EXPECT_TRUE(t.controller->hasPanel());
    // The old overlay is hidden at once when the new one comes.
    EXPECT_EQ(t.overlays->events,
              (std::vector<std::string>{"present 1", "dismiss 1", "teardown 1", "present 2"}));
    t.key(53);
    t.overlays->fades.back()();
    EXPECT_FALSE(t.controller->hasPanel());
}

TEST(SwitcherController, DesktopChordSwitchesOnTheScanQueueAndReportsOnce) {
    SwitcherTestDesktop t;
    int finished = 0;
    t.controller->onSpaceSwitchFinished = [&] { ++finished; };
    t.controller->spaceShortcutTriggered(2);
    EXPECT_EQ(t.rt->pendingCount(kScan), 1u);
    t.settle();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(t.desktop->currentSpace(0), 12u);
    EXPECT_EQ(t.controller->phase(), Phase::idle);
    // A switch that cannot land still reports, once.
    t.desktop->switching().swipesStall = true;
    t.controller->spaceShortcutTriggered(3);
    t.settle();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(t.desktop->currentSpace(0), 12u);
}

TEST(SwitcherController, SearchSwitcherAndPrewarming) {
    SwitcherTestDesktop t;
    t.controller->paletteToggleTriggered();
    EXPECT_TRUE(t.controller->isPaletteOpen());
    t.controller->paletteToggleTriggered();
    EXPECT_FALSE(t.controller->isPaletteOpen());
    t.controller->prewarmPalette();
    EXPECT_EQ(t.palette->calls, (std::vector<std::string>{"open", "dismiss", "prewarm"}));
    t.controller->prewarmHUD();
    t.controller->prewarmHUD();
    EXPECT_EQ(t.overlays->previews, 1);
    EXPECT_EQ(t.overlays->previewItems, 3u);
    EXPECT_EQ(t.overlays->panels, 0);
}

TEST(SwitcherController, ReleasedControllerIgnoresLateResults) {
    SwitcherTestDesktop t;
    t.addWindows(3);
    t.press();
    t.rt->runNext("main");
    t.controller.reset();
    t.settle();
    EXPECT_TRUE(t.activated().empty());
}

namespace {
// The search switcher's panels, reduced to whether one is shown.
struct ShownPalettePanels : PalettePanelHost {
    struct Panel : PalettePanelHandle {
        int& shown;
        explicit Panel(int& s) : shown(s) {}
        void present(HUDPlacement) override { ++shown; }
        void hide() override { --shown; }
        std::optional<int32_t> previousFrontPid() const override { return std::nullopt; }
    };
    int shown = 0;
    int warmUps = 0;
    std::shared_ptr<PalettePanelHandle> makePanel(std::shared_ptr<PaletteViewModel>, PaletteViewCallbacks,
                                                  std::function<void()>) override {
        return std::make_shared<Panel>(shown);
    }
    void warmUpView() override { ++warmUps; }
};
} // namespace

TEST(SwitcherController, DrivesTheSearchSwitchersOwnController) {
    SwitcherTestDesktop t;
    auto panels = std::make_shared<ShownPalettePanels>();
    std::vector<std::string> events;
    auto palette = CommandPaletteController::create(
        *t.rt,
        {.windows = std::make_shared<SystemPaletteWindowSource>(t.workspace, t.windowServer, t.activator, 1),
         .panels = panels,
         .stats = t.stats,
         .reportUsage = [&](const std::string& e) { events.push_back(e); }});
    auto controller = SwitcherController::create(
        *t.rt, {.workspace = std::make_shared<SystemWorkspace>(t.workspace, t.installed),
                .runningApplications = t.workspace,
                .windowFinder = t.finder,
                .settings = t.settings,
                .registry = t.registry,
                .activator = t.activator,
                .spaces = t.spaces,
                .overlays = t.overlays,
                .palette = std::make_shared<PaletteSearchSwitcher>(palette),
                .stats = t.stats,
                .reportUsage = {}});
    controller->prewarmPalette();
    controller->prewarmPalette();
    t.settle();
    EXPECT_EQ(panels->warmUps, 1);
    controller->paletteToggleTriggered();
    EXPECT_TRUE(controller->isPaletteOpen());
    EXPECT_EQ(panels->shown, 1);
    EXPECT_EQ(events, std::vector<std::string>{"Palette.shown"});
    controller->paletteToggleTriggered();
    EXPECT_FALSE(controller->isPaletteOpen());
    EXPECT_EQ(panels->shown, 0);
    t.settle();
}

TEST(SwitcherController, TheRegistrysCopyAnswersAChordWithoutAScan) {
    SwitcherTestDesktop t;
    t.addWindows(3);
    auto registry = WindowRegistry::make(*t.rt, t.workspace, t.ax, t.finder);
    registry->start();
    registry->setTrackedBundleIds({"com.example.editor"});
    t.settle();
    t.setOptions([&](Options& o) { o.hudDisplayDelayMs = 0; });
    auto controller = SwitcherController::create(
        *t.rt, {.workspace = std::make_shared<SystemWorkspace>(t.workspace, t.installed),
                .runningApplications = t.workspace,
                .windowFinder = t.finder,
                .settings = t.settings,
                .registry = std::make_shared<RegistryKnownWindows>(registry),
                .activator = t.activator,
                .spaces = t.spaces,
                .overlays = t.overlays,
                .palette = t.palette,
                .stats = t.stats,
                .reportUsage = {}});
    controller->shortcutTriggered(t.editor, SwitcherTestDesktop::keyT);
    t.rt->runNext("main");
    EXPECT_EQ(controller->phase(), SwitcherController::Phase::switching);
    EXPECT_EQ(t.rt->pendingCount(SwitcherController::scanQueueLabel), 0u);
    EXPECT_EQ(controller->viewModel()->items().size(), 3u);
    controller->modifiersReleased();
    t.settle();
    EXPECT_EQ(t.activated().size(), 1u);
}

// Three windows the registry knows, the first of them focused.
static void knowThreeWindowsOnTheFirst(SwitcherTestDesktop& t) {
    t.addWindows(3);
    t.registry->known[t.pid] = {Window(1, t.pid, "W1", std::nullopt, std::nullopt),
                                Window(2, t.pid, "W2", std::nullopt, std::nullopt),
                                Window(3, t.pid, "W3", std::nullopt, std::nullopt)};
    t.registry->focused[t.pid] = 1;
    t.desktop->setFocusedWindow(t.pid, 1);
}

// A quick press that comes while the window of the switch before it is still being brought
// forward (the focus reports still show the one before) goes back from that window, not to it.
TEST(SwitcherController, QuickPressRightAfterASwitchStartsFromTheWindowItBrings) {
    SwitcherTestDesktop t;
    knowThreeWindowsOnTheFirst(t);
    const std::string main = t.rt->main().label();
    // The held chord's switch to W2 is asked for; its activation has not run yet.
    t.press();
    t.rt->runNext(main);
    t.release();
    EXPECT_EQ(t.controller->phase(), Phase::idle);
    // The quick press resolves before it lands, while the registry still reports W1.
    t.press();
    t.release();
    t.rt->runNext(main);
    t.settle();
    EXPECT_EQ(t.activated(), (std::vector<uint32_t>{2, 1}));

    // Reports that show the user's own choice since then are believed at once.
    t.registry->focused[t.pid] = 3;
    t.press();
    t.release();
    t.rt->runNext(main);
    t.settle();
    EXPECT_EQ(t.activated(), (std::vector<uint32_t>{2, 1, 1}));

    // A while after that switch to W1 landed the user is back on W3, which the reports showed
    // before it too: believed.
    t.rt->advance(platform::seconds(SwitcherController::landingGraceSeconds));
    t.press();
    t.release();
    t.rt->runNext(main);
    t.settle();
    EXPECT_EQ(t.activated(), (std::vector<uint32_t>{2, 1, 1, 1}));
}

// A switch to another desktop leaves nothing focused for a moment: reports of no focused window
// while it is under way are not the user's choice, and a quick press still goes back from the
// window it brings.
TEST(SwitcherController, QuickPressWhileASwitchLeavesNothingFocusedStartsFromTheWindowItBrings) {
    SwitcherTestDesktop t;
    knowThreeWindowsOnTheFirst(t);
    const std::string main = t.rt->main().label();
    t.press();
    t.rt->runNext(main);
    t.release();
    t.registry->focused.erase(t.pid);
    t.press();
    t.release();
    t.rt->runNext(main);
    t.settle();
    EXPECT_EQ(t.activated(), (std::vector<uint32_t>{2, 1}));
}

// Editor windows A (1), B (2), C (3) and D (4) used in that order, then another application;
// a quick press brings D forward. The user then goes to B and on to the other application,
// by clicking or through an activation request to the window system. The next chord starts
// from B, whatever the controller itself brought forward before.
TEST(SwitcherController, TheUsersOwnFocusChangesBetweenSwitchesCount) {
    enum class Way { click, activation };
    enum class Press { quick, hold, closeKey };
    struct Case {
        const char* name;
        Way way;
        Press press;
    };
    const std::vector<Case> cases{
        {"click, quick press", Way::click, Press::quick},
        {"click, hold", Way::click, Press::hold},
        {"click, close key", Way::click, Press::closeKey},
        {"activation, quick press", Way::activation, Press::quick},
        {"activation, hold", Way::activation, Press::hold},
        {"activation, close key", Way::activation, Press::closeKey},
    };
    constexpr int32_t other = 300;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        t.desktop->addProcess(other, "com.example.other", "Other");
        t.desktop->addWindow(99, other, 11, "Other");
        t.addWindows(4);
        t.setOptions([&](Options& o) { o.actions.closeWindow = "w"; });
        auto registry = WindowRegistry::make(*t.rt, t.workspace, t.ax, t.finder);
        registry->start();
        registry->setTrackedBundleIds({"com.example.editor"});
        t.settle();
        auto controller = SwitcherController::create(
            *t.rt, {.workspace = std::make_shared<SystemWorkspace>(t.workspace, t.installed),
                    .runningApplications = t.workspace,
                    .windowFinder = t.finder,
                    .settings = t.settings,
                    .registry = std::make_shared<RegistryKnownWindows>(registry),
                    .activator = t.activator,
                    .spaces = t.spaces,
                    .overlays = t.overlays,
                    .palette = t.palette,
                    .stats = t.stats,
                    .reportUsage = {}});
        auto goTo = [&](int32_t pid, uint32_t wid) {
            if (c.way == Way::click) {
                t.desktop->click(wid);
            } else {
                // What a pager or a launcher asks of the window system.
                t.server->setFrontProcess(static_cast<platform::ProcessSerial>(pid), wid, 0);
                t.ax->setAttributeValue(sim::SimDesktop::windowElement(pid, wid), "AXMain", true);
            }
            t.settle();
            t.rt->advanceSeconds(1); // the user works there a while
        };
        auto rows = [&] {
            std::vector<uint32_t> out;
            for (auto& item : controller->viewModel()->items())
                out.push_back(item.id);
            return out;
        };
        for (uint32_t wid : {1u, 2u, 3u, 4u})
            goTo(t.pid, wid);
        goTo(other, 99);
        controller->shortcutTriggered(t.editor, SwitcherTestDesktop::keyT);
        controller->modifiersReleased();
        t.settle();
        ASSERT_EQ(t.activated().back(), 4u);

        goTo(t.pid, 2);
        goTo(other, 99);
        t.desktop->clearJournal();
        controller->shortcutTriggered(t.editor, SwitcherTestDesktop::keyT);
        if (c.press == Press::quick) {
            controller->modifiersReleased();
            t.settle();
            EXPECT_EQ(t.activated(), std::vector<uint32_t>{2});
            continue;
        }
        t.settle();
        ASSERT_EQ(controller->phase(), Phase::switching);
        EXPECT_EQ(rows(), (std::vector<uint32_t>{2, 4, 3, 1}));
        EXPECT_EQ(controller->viewModel()->selection(), 0);
        if (c.press == Press::closeKey) {
            EXPECT_TRUE(controller->sessionKeyDown("w", 13, 0x80000));
            t.settle();
            EXPECT_TRUE(t.journalHas("action AXPress close-button wid=2"));
            EXPECT_EQ(rows(), (std::vector<uint32_t>{4, 3, 1}));
        }
        controller->modifiersReleased();
        t.settle();
        EXPECT_EQ(t.activated(), std::vector<uint32_t>{c.press == Press::hold ? 2u : 4u});
    }
}

// The close and minimise keys ask on the scan queue, where the listing after them waits for the
// outcome (a client may ask the user first): the key is answered at once, and the rows follow.
TEST(SwitcherController, CloseAndMinimiseKeysActOnTheScanQueueAndTheRowsFollow) {
    struct Case {
        const char* name;
        const char* character;
        const char* request;
        std::vector<uint32_t> rowsAfter;
    };
    for (const Case& c : {Case{"close", "w", "action AXPress close-button wid=1", {2, 3}},
                          Case{"minimise", "m", "set AXMinimized=true wid=1", {2, 3}}}) {
        SCOPED_TRACE(c.name);
        SwitcherTestDesktop t;
        t.addWindows(3);
        t.setOptions([&](Options& o) {
            o.hudDisplayDelayMs = 0;
            o.actions.closeWindow = "w";
            o.actions.minimizeWindow = "m";
            o.includeMinimizedWindows = false;
        });
        t.press();
        t.settle();
        ASSERT_EQ(t.rows(), (std::vector<uint32_t>{1, 2, 3}));
        ASSERT_EQ(t.controller->viewModel()->selection(), 0);
        t.desktop->clearJournal();
        t.key(13, std::string(c.character));
        EXPECT_FALSE(t.journalHas(c.request)) << "asked while the key was being answered";
        EXPECT_EQ(t.rt->pendingCount(kScan), 1u);
        t.settle();
        EXPECT_TRUE(t.journalHas(c.request));
        EXPECT_EQ(t.rows(), c.rowsAfter);
        EXPECT_EQ(t.controller->phase(), Phase::switching);
    }
}

// An activation that never tells it finished and never lands leaves the focus reports in
// charge once it has had longer than any activation takes.
TEST(SwitcherController, ALandingThatNeverComesGivesWayToTheFocusReports) {
    SwitcherTestDesktop t;
    knowThreeWindowsOnTheFirst(t);
    const std::string main = t.rt->main().label();
    // The quick press's switch to W2 is asked for; its activation never runs.
    t.press();
    t.release();
    t.rt->runNext(main);
    ASSERT_EQ(t.controller->mru().front(), 2u);
    // Only the main queue moves on, past the limit.
    bool passed = false;
    t.rt->main().asyncAfter(platform::seconds(SwitcherController::landingLimitSeconds),
                            [&] { passed = true; });
    while (!passed)
        ASSERT_TRUE(t.rt->runNext(main));
    // W1 is what the reports show, and is what the user sees: the press goes back from it.
    t.press();
    t.release();
    t.rt->runNext(main);
    t.settle();
    EXPECT_EQ(t.activated(), (std::vector<uint32_t>{2, 2}));
}

// Once the window system reports our window focused the reports are right again: a user who
// then goes elsewhere is believed at once.
TEST(SwitcherController, ALandedSwitchBelievesTheNextReports) {
    SwitcherTestDesktop t;
    knowThreeWindowsOnTheFirst(t);
    const std::string main = t.rt->main().label();
    t.press();
    t.release();
    t.rt->runNext(main);
    t.registry->reportFocus(t.pid, 2);
    // Straight back to W1 by hand, before the switch's activation has even told it finished.
    t.registry->reportFocus(t.pid, 1);
    t.press();
    t.release();
    t.rt->runNext(main);
    t.settle();
    EXPECT_EQ(t.activated(), (std::vector<uint32_t>{2, 2}));
}

// Editor windows mail (1), build (2), notes (3) on this desktop and logs (4) on another. The user
// works in notes, build, mail, goes to logs and back to mail; on the way back the window manager
// focuses build, the last window of mail's desktop, for a moment. That moment is not the user's:
// a quick press goes back to logs and a held chord lists logs ahead of build. A window the user
// stays in counts however the focus came to it.
TEST(SwitcherController, AWindowTheFocusPassesThroughOnItsWayIsNotUse) {
    struct Case {
        const char* name;
        double onBuild; // how long build keeps the focus before mail gets it
        uint32_t quickPress;
        std::vector<uint32_t> held;
    };
    const std::vector<Case> cases{
        {"handed on at once", 0, 4, {1, 4, 2, 3}},
        {"handed on within the manager's moment", 0.1, 4, {1, 4, 2, 3}},
        {"the user stayed", 0.3, 2, {1, 2, 4, 3}},
    };
    for (auto& c : cases) {
        for (bool quick : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (quick ? ", quick press" : ", held"));
            SwitcherTestDesktop t;
            t.addWindows(4);
            for (uint32_t wid : {1u, 2u, 3u, 4u})
                t.registry->known[t.pid].push_back(
                    Window(wid, t.pid, "W" + std::to_string(wid), std::nullopt, std::nullopt));
            auto focus = [&](uint32_t wid, double stay) {
                t.desktop->setFocusedWindow(t.pid, wid);
                t.registry->reportFocus(t.pid, wid);
                t.rt->advanceSeconds(stay);
            };
            for (uint32_t wid : {3u, 2u, 1u, 4u})
                focus(wid, 2);
            focus(2, c.onBuild);
            focus(1, 1);
            t.desktop->clearJournal();
            t.press();
            if (quick) {
                t.release();
                t.settle();
                EXPECT_EQ(t.activated(), std::vector<uint32_t>{c.quickPress});
            } else {
                t.settle();
                ASSERT_EQ(t.controller->phase(), Phase::switching);
                EXPECT_EQ(t.rows(), c.held);
            }
        }
    }
}
