/*
 * Runs CommandPaletteController with SystemPaletteWindowSource against the simulated multi-desktop
 * environment of SpacesTestDesktop. Listing and activation go through the simulated workspace,
 * window server and activator. A recording panel host stands in for the view: it keeps the
 * callbacks and notes the frontmost pid on presentation. The tests check four things: windows of
 * every desktop are listed apart from the program's own, failed listings lose only the affected
 * application, one opening makes a single listing, and scans of closed openings are skipped.
 */
#include "core/palette/CommandPaletteController.h"
#include "core/palette/SystemPaletteWindowSource.h"

#include "core/spaces/SpacesTestDesktop.h"

#include <gtest/gtest.h>

using namespace ovrik;

namespace {

// Panels that only remember what they were given.
class RecordingPanelHost : public PalettePanelHost {
public:
    // A panel that keeps the model and the workspace, so present can record the frontmost
    // application's pid as the previous application, or nullopt when there is none.
    struct Panel : PalettePanelHandle {
        std::shared_ptr<PaletteViewModel> model;
        std::optional<int32_t> previous;
        std::shared_ptr<platform::Workspace> workspace;
        void present(HUDPlacement) override {
            auto front = workspace->frontmostApplication();
            previous = front ? std::optional<int32_t>(front->pid) : std::nullopt;
            model->setPresented(true);
        }
        void hide() override { model->setPresented(false); }
        std::optional<int32_t> previousFrontPid() const override { return previous; }
    };
    explicit RecordingPanelHost(std::shared_ptr<platform::Workspace> w) : workspace(std::move(w)) {}
    std::shared_ptr<platform::Workspace> workspace;
    PaletteViewCallbacks callbacks;
    // The resign handler is dropped because no test here simulates a lost focus.
    std::shared_ptr<PalettePanelHandle> makePanel(std::shared_ptr<PaletteViewModel> model,
                                                  PaletteViewCallbacks cb, std::function<void()>) override {
        callbacks = std::move(cb);
        auto p = std::make_shared<Panel>();
        p->model = std::move(model);
        p->workspace = workspace;
        return p;
    }
    void warmUpView() override {}
};

} // namespace

TEST(PaletteOnSimulatedDesktop, ListsWindowsOfEveryDesktopAndActivatesTheChosenOne) {
    test::SpacesTestDesktop t; // this program is pid 1; the editor (100) is frontmost
    t.desktop->addProcess(1, "ovrik", "Ovrik");
    t.desktop->addProcess(200, "com.example.mail", "Mail");
    t.desktop->addWindow(5, t.pid, 11, "Draft.txt");
    t.desktop->addWindow(7, 200, 12, "Inbox"); // on another desktop
    t.desktop->addWindow(9, 1, 11, "Ovrik Settings");
    auto host = std::make_shared<RecordingPanelHost>(t.workspace);
    // The last argument, 1, is the program's own pid, so the "Ovrik Settings" window of pid 1 is
    // left out.
    auto source = std::make_shared<SystemPaletteWindowSource>(t.workspace, t.windowServer, t.activator, 1);
    auto palette = CommandPaletteController::create(
        *t.rt, {.windows = source, .panels = host, .stats = nullptr, .reportUsage = {}});

    palette->toggle(CommandPaletteConfig{}, false);
    t.rt->runDue();
    const auto& items = palette->model()->items();
    // Two items: the Ovrik window is excluded, and the Inbox on desktop 12 is listed alongside
    // Draft.txt on desktop 11.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].windowTitle, "Draft.txt"); // 'Editor' < 'Mail'
    EXPECT_EQ(items[1].windowTitle, "Inbox");
    EXPECT_EQ(items[1].bundleId, "com.example.mail");

    palette->model()->setQuery("inb");
    host->callbacks.onQueryChanged();
    t.desktop->clearJournal();
    host->callbacks.onCommit();
    EXPECT_FALSE(palette->isOpen());
    // Activation goes through the simulated activator, so the runtime runs until idle before the
    // focus and the frontmost process are checked.
    t.rt->advanceUntilIdle();
    EXPECT_EQ(t.desktop->focusedWindow(200), 7u);
    EXPECT_EQ(t.desktop->frontmost(), std::optional<int32_t>(200));
}

// A listing that fails costs only the applications it fails for: when the listing of every
// desktop fails, each application is listed on its own, and the editor's own listing failing too
// leaves the mail's window listed.
TEST(PaletteOnSimulatedDesktop, AFailedListingCostsOnlyTheApplicationItFailsFor) {
    test::SpacesTestDesktop t;
    t.desktop->addProcess(200, "com.example.mail", "Mail");
    t.desktop->addWindow(5, t.pid, 11, "Draft.txt");
    t.desktop->addWindow(7, 200, 12, "Inbox");
    auto host = std::make_shared<RecordingPanelHost>(t.workspace);
    auto source = std::make_shared<SystemPaletteWindowSource>(t.workspace, t.windowServer, t.activator, 1);
    auto palette = CommandPaletteController::create(
        *t.rt, {.windows = source, .panels = host, .stats = nullptr, .reportUsage = {}});
    t.desktop->injectFailure("queryWindows", 2);
    palette->toggle(CommandPaletteConfig{}, false);
    t.rt->runDue();
    const auto& items = palette->model()->items();
    // Draft.txt is lost with the editor's listing, and only Inbox remains.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].windowTitle, "Inbox");
}

namespace {

// 300 windows of 150 applications over the three desktops, each titled by its number.
void fillDesktop(test::SpacesTestDesktop& t) {
    // Pids start at 1000 and window numbers at 10000, two per application. The expression number %
    // 3 spreads them over desktops 11, 12 and 13.
    for (int32_t app = 0; app < 150; ++app) {
        const int32_t pid = 1000 + app;
        t.desktop->addProcess(pid, "com.example.app" + std::to_string(app), "App " + std::to_string(app));
        for (uint32_t k = 0; k < 2; ++k) {
            const uint32_t number = 10000 + static_cast<uint32_t>(app) * 2 + k;
            t.desktop->addWindow(number, pid, 11 + (number % 3), "Window " + std::to_string(number));
        }
    }
}

// Linear search by exact window title.
bool lists(const PaletteViewModel& model, const std::string& title) {
    for (const auto& item : model.items())
        if (item.windowTitle == title)
            return true;
    return false;
}

} // namespace

TEST(PaletteOnSimulatedDesktop, OneOpeningListsEveryWindowFromOneListing) {
    test::SpacesTestDesktop t;
    fillDesktop(t);
    auto host = std::make_shared<RecordingPanelHost>(t.workspace);
    auto source = std::make_shared<SystemPaletteWindowSource>(t.workspace, t.windowServer, t.activator, 1);
    auto palette = CommandPaletteController::create(
        *t.rt, {.windows = source, .panels = host, .stats = nullptr, .reportUsage = {}});

    palette->toggle(CommandPaletteConfig{}, false);
    t.rt->runDue();
    // The editor's own process has no window here: the 300 windows of the 150 applications.
    EXPECT_EQ(palette->model()->items().size(), 300u);
    // Names sort as strings, so "App 0" comes first.
    EXPECT_EQ(palette->model()->items()[0].appName, "App 0");
    // One call each shows that the 300 windows came from a single listing, not one query per
    // application.
    EXPECT_EQ(t.desktop->callCount("windowsOnSpaces"), 1);
    EXPECT_EQ(t.desktop->callCount("queryWindows"), 1);
}

TEST(PaletteOnSimulatedDesktop, ClosedOpeningsScansAreSkippedSoANewWindowShowsAfterOneScan) {
    test::SpacesTestDesktop t;
    fillDesktop(t);
    // Each window query takes one simulated second.
    t.desktop->setDelay("queryWindows", std::chrono::seconds(1));
    auto host = std::make_shared<RecordingPanelHost>(t.workspace);
    auto source = std::make_shared<SystemPaletteWindowSource>(t.workspace, t.windowServer, t.activator, 1);
    auto palette = CommandPaletteController::create(
        *t.rt, {.windows = source, .panels = host, .stats = nullptr, .reportUsage = {}});

    for (int i = 0; i < 3; ++i) { // opened and closed before any scan lands
        palette->toggle(CommandPaletteConfig{}, false);
        palette->toggle(CommandPaletteConfig{}, false);
    }
    // Added after the closed openings and before the last one, so only the last opening's scan can
    // see it.
    t.desktop->addWindow(42, 1000, 12, "Fresh");
    palette->toggle(CommandPaletteConfig{}, false);
    // 1001 ms covers one delayed query. A callCount of 1 confirms the three closed openings' scans
    // never queried, and the fresh window shows because only the last opening's scan ran after it
    // was added.
    t.rt->advance(std::chrono::milliseconds(1001));
    EXPECT_TRUE(lists(*palette->model(), "Fresh"));
    EXPECT_EQ(palette->model()->items().size(), 301u);
    EXPECT_EQ(t.desktop->callCount("queryWindows"), 1);
}
