// Opening the Shortcuts pane over a configuration of many application shortcuts, and the Desktops
// pane over a desktop of many desktops: the settings shell built, shown and painted once, as
// opening the settings window on that pane does, on the main thread that also answers the
// keyboard. Reports the time of one opening and how much the peak resident size grew over it.
//
//   QT_QPA_PLATFORM=offscreen build-cc/bench/settings_pane_bench
#include "core/config/ConfigCodec.h"
#include "core/config/FileConfigStore.h"
#include "core/config/SettingsStore.h"
#include "core/settings/SettingsServices.h"
#include "core/spaces/SpaceManager.h"
#include "core/windows/ElementSearch.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDirectoryWatcher.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimSpaceNotices.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"
#include "ui/settings/SettingsView.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

namespace {

using namespace ovrik;

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string compact(const Config& config) {
    return nlohmann::json::parse(*ConfigCodec::encode(config)).dump();
}

struct Settings {
    std::shared_ptr<sim::SimRuntime> runtime = std::make_shared<sim::SimRuntime>();
    std::shared_ptr<sim::SimFileSystem> fs = std::make_shared<sim::SimFileSystem>();
    std::shared_ptr<SettingsStore> store;
    SettingsServices services;

    explicit Settings(const Config& config) {
        fs->createDirectories("/home/user/.config/ovrik");
        // Written compactly, as a hand-made or generated file may be.
        fs->write("/home/user/.config/ovrik/config.json", compact(config));
        auto watcher = std::make_shared<sim::SimDirectoryWatcher>(*runtime, fs);
        store = std::make_shared<SettingsStore>(std::make_shared<FileConfigStore>(*runtime, fs, watcher), fs);
        services.settings = store;
        services.version = "1.0.0";
    }
};

// Shows the pane and paints it, as the first frame of the window would, and times it.
template <class Prepare>
void openPane(benchmark::State& state, SettingsServices& services, const char* pane, Prepare prepare) {
    const long before = peakResidentKiB();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto view = std::make_unique<SettingsView>(services, std::string(pane));
        view->resize(1040, 720);
        view->show();
        prepare();
        view->repaint();
        QApplication::processEvents();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        view.reset();
        QApplication::processEvents();
    }
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peakResidentKiB() - before) / 1024.0;
}

void BM_OpenShortcutsPane(benchmark::State& state) {
    Config config;
    const auto entries = static_cast<int>(state.range(0));
    // As compact as the file (40,000 entries in 3.7 MB), under the 4 MiB limit.
    for (int i = 0; i < entries; ++i)
        config.applications[std::to_string(i)] = {
            "a" + std::to_string(i), {"option", std::string(1, char('A' + i % 26))}, i % 7 != 0};
    Settings settings(config);
    state.counters["config_MB"] = static_cast<double>(compact(config).size()) / 1e6;
    if (settings.store->config().applications.size() != config.applications.size())
        state.SkipWithError("the configuration was not loaded whole");
    openPane(state, settings.services, "shortcuts", [] {});
}

void BM_OpenDesktopsPane(benchmark::State& state) {
    Settings settings{Config{}};
    auto desktop = std::make_shared<sim::SimDesktop>(settings.runtime);
    std::vector<uint64_t> ids;
    for (int64_t i = 0; i < state.range(0); ++i)
        ids.push_back(static_cast<uint64_t>(100 + i));
    desktop->addDisplay("display-main", ids);
    auto ax = std::make_shared<sim::SimAccessibility>(desktop);
    auto spaces = std::make_shared<SpaceManager>(
        std::make_shared<sim::SimWindowServer>(desktop), std::make_shared<sim::SimDisplays>(desktop),
        std::make_shared<sim::SimWorkspace>(desktop),
        std::make_shared<ElementSearch>(ax, settings.runtime->clock()), settings.runtime->clock(), 1);
    settings.services.runtime = settings.runtime.get();
    settings.services.desktops = spaces;
    settings.services.spaceNotices = std::make_shared<sim::SimSpaceNotices>(desktop);
    // The desktops are read in the background once the pane shows; the opening ends with the
    // rows of that read painted.
    openPane(state, settings.services, "desktops", [&] {
        QApplication::processEvents();
        settings.runtime->runDue();
        QApplication::processEvents();
    });
}

} // namespace

BENCHMARK(BM_OpenShortcutsPane)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(40000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDesktopsPane)
    ->Arg(16)
    ->Arg(1024)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
