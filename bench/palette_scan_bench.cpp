// The search switcher's window scan on the simulated desktop with 300 windows of 150 applications
// over three desktops: one opening from the chord to complete rows (the scan's listing, the rows
// built and ranked), against the listing once per application that the scan used to make.
#include "NoPalettePanels.h"
#include "core/palette/CommandPaletteController.h"
#include "core/palette/SystemPaletteWindowSource.h"
#include "core/windows/ElementSearch.h"
#include "core/windows/WindowServerWindows.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

#include <benchmark/benchmark.h>

using namespace ovrik;

namespace {

struct Desktop {
    std::shared_ptr<sim::SimRuntime> rt = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>(rt);
    std::shared_ptr<sim::SimAccessibility> ax = std::make_shared<sim::SimAccessibility>(desktop);
    std::shared_ptr<sim::SimWindowServer> server = std::make_shared<sim::SimWindowServer>(desktop);
    std::shared_ptr<sim::SimWorkspace> workspace = std::make_shared<sim::SimWorkspace>(desktop);
    std::shared_ptr<ElementSearch> elements = std::make_shared<ElementSearch>(ax, rt->clock());
    std::shared_ptr<WindowServer> windowServer = std::make_shared<WindowServer>(server, elements);
    std::vector<int32_t> pids;

    Desktop() {
        desktop->addDisplay("display-main", {11, 12, 13});
        for (int32_t app = 0; app < 150; ++app) {
            const int32_t pid = 1000 + app;
            pids.push_back(pid);
            desktop->addProcess(pid, "com.example.app" + std::to_string(app), "App " + std::to_string(app));
            for (uint32_t k = 0; k < 2; ++k) {
                const uint32_t number = 10000 + static_cast<uint32_t>(app) * 2 + k;
                desktop->addWindow(number, pid, 11 + (number % 3), "Window " + std::to_string(number));
            }
        }
    }
};

using NoPanels = bench::NoPalettePanels;

// One iteration: the chord opens the palette, its scan lands and the rows are published; then
// it closes again.
void BM_OpenToCompleteRows300Windows(benchmark::State& state) {
    Desktop d;
    auto source = std::make_shared<SystemPaletteWindowSource>(d.workspace, d.windowServer, nullptr, 1);
    auto palette =
        CommandPaletteController::create(*d.rt, {source, std::make_shared<NoPanels>(), nullptr, nullptr});
    for (auto _ : state) {
        palette->toggle(CommandPaletteConfig{}, false);
        d.rt->runDue();
        if (palette->model()->items().size() != 300)
            state.SkipWithError("rows incomplete");
        palette->toggle(CommandPaletteConfig{}, false);
    }
}
BENCHMARK(BM_OpenToCompleteRows300Windows)->Unit(benchmark::kMicrosecond);

// The scan as it was: every window of every desktop listed once per application.
void BM_ListingPerApplication300Windows(benchmark::State& state) {
    Desktop d;
    for (auto _ : state) {
        size_t rows = 0;
        for (int32_t pid : d.pids)
            rows += d.windowServer->windows(pid).value_or(std::vector<WindowServerWindow>{}).size();
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ListingPerApplication300Windows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
