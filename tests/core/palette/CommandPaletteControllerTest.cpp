/*
 * Drives CommandPaletteController on a simulated runtime and desktop, checking loading, caching,
 * filtering, selection, commit and dismissal. Fakes stand in for the window source and the panel
 * host. The fake source answers from editable application and window tables, charges each window
 * query to the desktop so tests can delay or count it, and journals activations. The fake panel
 * journals present and hide, and records the frontmost pid at presentation as the previous
 * application. The host keeps the view callbacks and resign handler the controller hands it, so
 * tests drive the palette as a view would and then run queued scans through the runtime.
 */
#include "core/palette/CommandPaletteController.h"

#include "core/stats/SwitchStats.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimUserDefaults.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {

// Marks the palette's own process: its "Settings" window, id 1, never shows among the rows.
constexpr int32_t kOwnPid = 1;

// The running applications and their windows, over the simulated desktop's journal and delays.
class FakeWindowSource : public PaletteWindowSource {
public:
    explicit FakeWindowSource(sim::SimDesktop& desktop) : desktop_(desktop) {}
    std::vector<PaletteApplication> apps;
    std::map<int32_t, std::vector<PaletteWindow>> windowsByPid;
    std::optional<int32_t> frontmost;

    std::vector<PaletteApplication> runningApplications() const override { return apps; }
    int32_t ownPid() const override { return kOwnPid; }
    std::optional<int32_t> frontmostPid() const override { return frontmost; }
    bool activateApplication(int32_t pid) override {
        for (const auto& a : apps)
            if (a.pid == pid) {
                desktop_.record("activate app pid=" + std::to_string(pid));
                return true;
            }
        return false;
    }
    std::vector<PaletteWindow> windows(const std::vector<int32_t>& pids) const override {
        // Charged before the lookup, so a delay set on "palette.windows" holds the whole scan and
        // callCount tallies each query.
        desktop_.charge("palette.windows");
        std::vector<PaletteWindow> out;
        for (int32_t pid : pids)
            if (auto it = windowsByPid.find(pid); it != windowsByPid.end())
                out.insert(out.end(), it->second.begin(), it->second.end());
        return out;
    }
    // Each argument lands in the journal line, so tests see the window, whether the mouse is
    // centered, and the origin pid ("none" when absent).
    void activateWindow(const PaletteWindow& w, bool centerMouse, std::optional<int32_t> origin) override {
        desktop_.record("activate window=" + std::to_string(w.id) + " title=" + w.title.value_or("-") +
                        " center=" + std::to_string(centerMouse) +
                        " origin=" + (origin ? std::to_string(*origin) : std::string("none")));
    }

private:
    sim::SimDesktop& desktop_;
};

class FakePanel : public PalettePanelHandle {
public:
    FakePanel(sim::SimDesktop& desktop, FakeWindowSource& source, std::shared_ptr<PaletteViewModel> model)
        : desktop_(desktop), source_(source), model_(std::move(model)) {}
    void present(HUDPlacement placement) override {
        // The frontmost pid at presentation becomes the previous application. It is the origin
        // later passed to activateWindow and the application reactivated on a second Escape.
        previous_ = source_.frontmost;
        desktop_.record(std::string("present ") +
                        (placement == HUDPlacement::mouseScreen ? "mouse" : "menu-bar"));
        model_->setPresented(true);
    }
    void hide() override {
        model_->setPresented(false);
        desktop_.record("hide");
    }
    std::optional<int32_t> previousFrontPid() const override { return previous_; }

private:
    sim::SimDesktop& desktop_;
    FakeWindowSource& source_;
    std::shared_ptr<PaletteViewModel> model_;
    std::optional<int32_t> previous_;
};

class FakePanelHost : public PalettePanelHost {
public:
    FakePanelHost(sim::SimDesktop& desktop, FakeWindowSource& source) : desktop_(desktop), source_(source) {}
    PaletteViewCallbacks callbacks;
    std::function<void()> onResignKey;
    int warmUps = 0;

    std::shared_ptr<PalettePanelHandle> makePanel(std::shared_ptr<PaletteViewModel> model,
                                                  PaletteViewCallbacks cb,
                                                  std::function<void()> resign) override {
        // Kept so the tests can call the view's callbacks and the resign handler as the view
        // would.
        callbacks = std::move(cb);
        onResignKey = std::move(resign);
        return std::make_shared<FakePanel>(desktop_, source_, std::move(model));
    }
    void warmUpView() override { ++warmUps; }

private:
    sim::SimDesktop& desktop_;
    FakeWindowSource& source_;
};

class CommandPaletteControllerTest : public testing::Test {
protected:
    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    sim::SimDesktop desktop{runtime};
    std::shared_ptr<FakeWindowSource> source = std::make_shared<FakeWindowSource>(desktop);
    std::shared_ptr<FakePanelHost> host = std::make_shared<FakePanelHost>(desktop, *source);
    std::shared_ptr<SwitchStats> stats =
        std::make_shared<SwitchStats>(std::make_shared<sim::SimUserDefaults>(), nullptr);
    std::vector<std::string> usage;
    std::shared_ptr<CommandPaletteController> palette;
    CommandPaletteConfig config;

    // Rebuilt on each call, so tests that loop call it again to start from the same tables with a
    // new controller. The runtime, desktop and stats carry over between passes.
    void SetUp() override {
        // Agent's fifth field is false and its window 120 never appears among the rows. Tool has
        // no bundle identifier.
        source->apps = {
            {kOwnPid, "Ovrik", std::nullopt, "ovrik", true},  {10, "Mail", std::nullopt, "org.mail", true},
            {11, "Editor", std::nullopt, "org.editor", true}, {12, "Agent", std::nullopt, "org.agent", false},
            {13, "Tool", std::nullopt, std::nullopt, true},
        };
        source->windowsByPid = {
            {kOwnPid, {{1, kOwnPid, "Settings", std::nullopt}}},
            {10, {{100, 10, "Inbox", platform::Rect{0, 0, 800, 600}}, {101, 10, "Drafts", std::nullopt}}},
            {11, {{110, 11, "notes.txt", std::nullopt}}},
            {12, {{120, 12, "agent", std::nullopt}}},
            {13, {{130, 13, std::nullopt, std::nullopt}}},
        };
        // Mail is frontmost, so it becomes the previous application when a panel is presented.
        source->frontmost = 10;
        config.excludedBundleIds = {"org.editor", "Org.Mail"}; // case matters: Mail stays
        palette = CommandPaletteController::create(
            *runtime, {
                          .windows = source,
                          .panels = host,
                          .stats = stats,
                          .reportUsage = [this](const std::string& e) { usage.push_back(e); },
                      });
    }

    const PaletteViewModel& model() const { return *palette->model(); }
    std::vector<uint32_t> rows() const {
        std::vector<uint32_t> ids;
        for (const auto& it : model().items())
            ids.push_back(it.id);
        return ids;
    }
    // Assumes a non-empty list, since the selection is an index into items.
    uint32_t selectedId() const { return model().items()[static_cast<size_t>(model().selection())].id; }
    // The model's query must be set before onQueryChanged, which filters against it.
    void type(const std::string& q) {
        palette->model()->setQuery(q);
        host->callbacks.onQueryChanged();
    }
};

} // namespace

TEST_F(CommandPaletteControllerTest, FirstOpeningLoadsThenListsRegularApplicationsWindows) {
    // The second argument true presents on the mouse's screen, as the journal shows. The list
    // stays empty and loading until the one queued scan runs.
    palette->toggle(config, true);
    EXPECT_TRUE(palette->isOpen());
    EXPECT_TRUE(model().isLoading());
    EXPECT_TRUE(model().items().empty());
    EXPECT_EQ(usage, std::vector<std::string>{"Palette.shown"});
    EXPECT_EQ(desktop.journal(), std::vector<std::string>{"present mouse"});
    EXPECT_EQ(runtime->pendingCount(CommandPaletteController::scanQueueLabel), 1u);

    // The scan drops pid 1, Agent and org.editor's notes.txt. That leaves Mail's two windows,
    // Drafts before Inbox, then Tool.
    runtime->runDue();
    EXPECT_FALSE(model().isLoading());
    // Grouped by application name, then title; the untitled window keeps its empty title.
    EXPECT_EQ(rows(), (std::vector<uint32_t>{101, 100, 130}));
    EXPECT_EQ(model().selection(), 0);
    EXPECT_EQ(model().items()[2].windowTitle, "");
    EXPECT_EQ(model().items()[2].appName, "Tool");
    EXPECT_EQ(model().items()[1].bounds, (platform::Rect{0, 0, 800, 600}));
    EXPECT_EQ(model().items()[1].bundleId, "org.mail");
}

TEST_F(CommandPaletteControllerTest, LaterOpeningShowsTheCacheAndKeepsTheHighlightedWindow) {
    struct Case {
        bool keepDrafts;
        uint32_t selectedAfterScan;
    };
    for (const Case c : {Case{true, 101}, Case{false, 999}}) {
        // Each pass rebuilds the fixture, then opens, scans and closes, so the second opening
        // finds a cache.
        SetUp();
        palette->toggle(config, true);
        runtime->runDue();
        palette->toggle(config, true); // closes
        source->windowsByPid[10] = {{999, 10, "Archive", std::nullopt}};
        if (c.keepDrafts)
            source->windowsByPid[10].push_back({101, 10, "Drafts", std::nullopt});

        palette->toggle(config, true);
        EXPECT_FALSE(model().isLoading());
        EXPECT_EQ(rows(), (std::vector<uint32_t>{101, 100, 130})); // at once, from the cache
        // Down then up returns the highlight to the first row, 101, which the fresh scan must keep
        // if it still exists.
        host->callbacks.onMoveDown();
        host->callbacks.onMoveUp();
        EXPECT_EQ(selectedId(), 101u);
        runtime->runDue();
        EXPECT_EQ(rows().front(), 999u); // 'Archive' < 'Drafts'
        // With Drafts kept, the highlight stays on 101 even though it moved to the second row.
        // Without it, the highlight falls on the first row, 999.
        EXPECT_EQ(selectedId(), c.selectedAfterScan);
    }
}

TEST_F(CommandPaletteControllerTest, ScanResultsOfEarlierOpeningsAreDropped) {
    // The 50 ms delay lets the palette close before the first scan could finish.
    desktop.setDelay("palette.windows", platform::millis(50));
    palette->toggle(config, true);
    palette->toggle(config, true); // closed before the scan returns
    runtime->advance(platform::millis(100));
    palette->toggle(config, true);
    EXPECT_TRUE(model().isLoading()) << "the late result must not have filled the cache";

    palette->toggle(config, true);
    source->windowsByPid[10] = {{555, 10, "Late", std::nullopt}};
    palette->toggle(config, true); // third opening; two scans are queued
    ASSERT_TRUE(runtime->runNext(CommandPaletteController::scanQueueLabel));
    // The second opening is closed: its scan is skipped without a query, and delivers nothing.
    EXPECT_FALSE(runtime->runNext("main"));
    EXPECT_TRUE(model().items().empty());
    // The third opening's scan runs with its 50 ms delay and shows only Mail's new window plus
    // Tool.
    runtime->advance(platform::millis(200));
    EXPECT_EQ(rows(), (std::vector<uint32_t>{555, 130}));
    // The count spans the whole test, so the first opening's scan, run during the advance after it
    // closed, never queried either.
    EXPECT_EQ(desktop.callCount("palette.windows"), 1); // only the open palette's scan queried
}

TEST_F(CommandPaletteControllerTest, ArrowsWrapAndClicksOutsideTheListDoNothing) {
    palette->toggle(config, true);
    host->callbacks.onMoveDown(); // empty list: nothing
    EXPECT_EQ(model().selection(), 0);
    runtime->runDue();
    struct Step {
        std::function<void()> action;
        int selection;
    };
    // Up from 0 wraps to the last row and down from the last row wraps to 0. Picks outside 0..2
    // leave both the selection and the palette alone.
    const Step steps[] = {
        {host->callbacks.onMoveUp, 2},           {host->callbacks.onMoveDown, 0},
        {host->callbacks.onMoveDown, 1},         {[&] { host->callbacks.onPick(-1); }, 1},
        {[&] { host->callbacks.onPick(3); }, 1},
    };
    for (const auto& s : steps) {
        s.action();
        EXPECT_EQ(model().selection(), s.selection);
    }
    EXPECT_TRUE(palette->isOpen());
}

TEST_F(CommandPaletteControllerTest, CommitCountsTheSwitchAndActivatesWithThePreviousApplication) {
    // Opened with false: the activation below reports center=0, while the later opening with true
    // reports center=1.
    palette->toggle(config, false);
    runtime->runDue();
    type("inb");
    // "inb" matches only Inbox among the titles and application names.
    EXPECT_EQ(rows(), std::vector<uint32_t>{100});
    desktop.clearJournal();
    host->callbacks.onCommit();
    EXPECT_FALSE(palette->isOpen());
    EXPECT_FALSE(model().isPresented());
    EXPECT_EQ(stats->counts().at("org.mail"), 1);
    // Hide is journaled before activation, and the origin is Mail, which was frontmost when the
    // panel was presented.
    EXPECT_EQ(desktop.journal(),
              (std::vector<std::string>{"hide", "activate window=100 title=Inbox center=0 origin=10"}));

    // A click commits the clicked row, not the highlighted one.
    palette->toggle(config, true);
    desktop.clearJournal();
    // Row 2 is Tool's window only because reopening shows the full list again rather than the
    // earlier "inb" filter.
    host->callbacks.onPick(2);
    EXPECT_EQ(desktop.journal(),
              (std::vector<std::string>{"hide", "activate window=130 title= center=1 origin=10"}));
    EXPECT_EQ(stats->total(), 1); // the tool has no identifier to count
}

TEST_F(CommandPaletteControllerTest, ReturnOnAnEmptyListClosesLikeADismiss) {
    palette->toggle(config, true);
    runtime->runDue();
    type("zzz");
    EXPECT_TRUE(model().items().empty());
    desktop.clearJournal();
    // With nothing to commit, the palette only hides: no activation and no count.
    host->callbacks.onCommit();
    EXPECT_FALSE(palette->isOpen());
    EXPECT_EQ(desktop.journal(), std::vector<std::string>{"hide"});
    EXPECT_EQ(stats->total(), 0);
}

TEST_F(CommandPaletteControllerTest, FirstEscapeClearsTheQuerySecondHandsTheFocusBack) {
    struct Case {
        std::optional<int32_t> frontmostAtEscape;
        std::vector<std::string> journal;
    };
    const Case cases[] = {
        {kOwnPid, {"hide", "activate app pid=10"}},
        {13, {"hide"}}, // another application took the focus: leave it there
    };
    for (const auto& c : cases) {
        SetUp();
        palette->toggle(config, true);
        runtime->runDue();
        type("  ");
        EXPECT_EQ(rows().size(), 3u); // blanks list everything
        host->callbacks.onCancel();
        EXPECT_EQ(model().query(), "");
        EXPECT_TRUE(palette->isOpen());
        // Whoever is frontmost at the second Escape decides whether the previous application,
        // Mail, is reactivated. That happens only when the palette's own process holds the focus.
        source->frontmost = c.frontmostAtEscape;
        desktop.clearJournal();
        host->callbacks.onCancel();
        EXPECT_FALSE(palette->isOpen());
        EXPECT_EQ(desktop.journal(), c.journal);
    }
}

TEST_F(CommandPaletteControllerTest, ChordAndLostFocusCloseWithoutActivating) {
    palette->toggle(config, true);
    runtime->runDue();
    desktop.clearJournal();
    palette->toggle(config, true);
    EXPECT_EQ(desktop.journal(), std::vector<std::string>{"hide"});

    palette->toggle(config, true);
    desktop.clearJournal();
    host->onResignKey();
    EXPECT_FALSE(palette->isOpen());
    EXPECT_EQ(desktop.journal(), std::vector<std::string>{"hide"});
    // Copied out first so the handler can be called once the controller is destroyed.
    auto resign = host->onResignKey;
    palette.reset(); // callbacks outliving the controller do nothing
    resign();
}

TEST_F(CommandPaletteControllerTest, PrewarmFillsTheCacheOnce) {
    palette->prewarm(config);
    palette->prewarm(CommandPaletteConfig{}); // ignored, whatever it holds
    EXPECT_EQ(host->warmUps, 1);
    // Prewarm warms the view once and queues a single scan. Its result later fills the cache, so
    // the opening is not loading.
    EXPECT_EQ(runtime->pendingCount(CommandPaletteController::scanQueueLabel), 1u);
    runtime->runDue();
    palette->toggle(config, true);
    EXPECT_FALSE(model().isLoading());
    EXPECT_EQ(rows(), (std::vector<uint32_t>{101, 100, 130}));
}

TEST_F(CommandPaletteControllerTest, PrewarmResultArrivingWhileOpenIsDropped) {
    palette->prewarm(config);
    palette->toggle(config, true);
    // The warm-up's scan runs and its result is posted to "main", but the palette opened
    // meanwhile. The result is dropped and the list stays empty.
    ASSERT_TRUE(runtime->runNext(CommandPaletteController::scanQueueLabel)); // the warm-up's scan
    ASSERT_TRUE(runtime->runNext("main"));
    EXPECT_TRUE(model().items().empty());
    palette->toggle(config, true);
    runtime->runDue(); // the opening's own scan: closed by now, dropped too
    palette->toggle(config, true);
    // Neither scan filled the cache, so the next opening loads again.
    EXPECT_TRUE(model().isLoading());
}

TEST_F(CommandPaletteControllerTest, MostUsedOrderReadsTheSwitchCounts) {
    stats->record(std::string("org.tool"));
    source->apps[4].bundleId = "org.tool";
    config.sortOrder = PaletteSortOrder::mostUsed;
    config.maxResults = 5;
    palette->toggle(config, true);
    runtime->runDue();
    // Tool's one recorded switch puts its window ahead of Mail's two, which keep title order with
    // no counts.
    EXPECT_EQ(rows(), (std::vector<uint32_t>{130, 101, 100}));
}
