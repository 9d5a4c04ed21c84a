// The search switcher's window scan on a real desktop (run it on the Xvfb + openbox session that
// scripts/xsession starts): 150 helper processes hold two windows each, spread over the four
// desktops. One iteration opens a fresh palette (nothing cached) and waits until its scan has
// landed and all 300 rows are listed; the counters give the median and the worst opening after
// the first. For comparison, the listing once per application that the
// scan used to make is timed once.
#include "NoPalettePanels.h"
#include "WindowHolders.h"
#include "X11BenchServices.h"
#include "core/palette/CommandPaletteController.h"
#include "core/palette/SystemPaletteWindowSource.h"
#include "core/windows/ElementSearch.h"
#include "core/windows/WindowServerWindows.h"
#include "platform/qt/QtRuntime.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ovrik;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kProcesses = 150;
constexpr int kWindowsEach = 2;

// The helper: maps its windows, named after its process, on desktops first, first + 1, ...
// (modulo 4) and waits until it is killed.
int holdWindows(int first) {
    const std::string pid = std::to_string(getpid());
    std::vector<bench::HeldWindow> windows;
    for (int k = 0; k < kWindowsEach; ++k)
        windows.push_back(
            {"Window " + pid + "." + std::to_string(k), static_cast<uint32_t>((first + k) % 4)});
    return bench::holdWindows("scanbench" + pid, "ScanBench" + pid, windows);
}

using bench::waitFor;

using NoPanels = bench::NoPalettePanels;

std::string self;

void BM_PaletteOpenToCompleteRows(benchmark::State& state) {
    qt::QtRuntime rt;
    auto conn = x11::X11Connection::open(rt);
    if (!conn) {
        state.SkipWithError("no X display");
        return;
    }
    const bench::X11WindowServices services(rt, conn, nullptr);
    const auto& workspace = services.workspace;
    const auto& windowServer = services.windowServer;
    const auto& source = services.source;

    bench::WindowHolders helpers;
    for (int i = 0; i < kProcesses; ++i)
        helpers.start(self, {"--hold-windows", std::to_string(i)});
    // The window server knows applications by the backend's instance ids, not process ids.
    std::vector<int32_t> pids;
    auto listed = [&] {
        pids.clear();
        for (const auto& app : workspace->runningApplications())
            if (app.pid != getpid())
                pids.push_back(app.pid);
        size_t n = 0;
        if (auto all = windowServer->windows(pids))
            for (auto& [pid, ws] : *all)
                n += ws.size();
        return n;
    };
    const size_t expected = static_cast<size_t>(kProcesses * kWindowsEach);
    if (!waitFor([&] { return listed() >= expected; }, std::chrono::seconds(60))) {
        state.SkipWithError("the helpers' windows did not all appear");
    } else {
        // The scan as it was, once: every window of every desktop listed for each application.
        auto start = Clock::now();
        size_t perApplication = 0;
        for (int32_t pid : pids)
            perApplication += windowServer->windows(pid).value_or(std::vector<WindowServerWindow>{}).size();
        state.counters["listing_per_application_ms"] =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.counters["listing_per_application_rows"] = static_cast<double>(perApplication);

        std::vector<double> samples;
        for (auto _ : state) {
            auto palette =
                CommandPaletteController::create(rt, {source, std::make_shared<NoPanels>(), nullptr, {}});
            auto opened = Clock::now();
            palette->toggle(CommandPaletteConfig{}, false);
            const auto& model = *palette->model();
            bool complete = waitFor(
                [&] {
                    size_t ours = 0;
                    for (const auto& item : model.items())
                        ours += item.windowTitle.rfind("Window ", 0) == 0;
                    return ours == expected;
                },
                std::chrono::seconds(30));
            samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - opened).count());
            if (!complete) {
                state.SkipWithError("rows incomplete");
                break;
            }
            palette->toggle(CommandPaletteConfig{}, false);
        }
        // The first opening also pays for a cold connection (atoms, caches); the program's
        // warm-up scan pays that before the palette is first opened.
        if (!samples.empty()) {
            state.counters["first_open_to_complete_rows_ms"] = samples.front();
            std::vector<double> warm(samples.begin() + 1, samples.end());
            std::sort(warm.begin(), warm.end());
            if (!warm.empty()) {
                state.counters["open_to_complete_rows_median_ms"] = warm[warm.size() / 2];
                state.counters["open_to_complete_rows_max_ms"] = warm.back();
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-windows") == 0)
        return holdWindows(std::atoi(argv[2]));
    self = argv[0];
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("PaletteOpenToCompleteRows300Windows", BM_PaletteOpenToCompleteRows)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
