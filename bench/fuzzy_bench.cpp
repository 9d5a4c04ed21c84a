#include "SampleTitles.h"

#include "core/palette/FuzzyMatcher.h"
#include "core/palette/PaletteRanker.h"

#include <benchmark/benchmark.h>

using namespace ovrik;

namespace {

std::vector<PaletteItem> sampleItems(size_t count) {
    auto titles = bench::sampleTitles(count);
    auto apps = bench::sampleAppNames();
    std::vector<PaletteItem> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        PaletteItem it;
        it.id = static_cast<uint32_t>(i + 1);
        it.pid = static_cast<int32_t>(1000 + i % apps.size());
        it.windowTitle = std::move(titles[i]);
        it.appName = apps[i % apps.size()];
        it.bundleId = "org.example." + std::to_string(i % apps.size());
        items.push_back(std::move(it));
    }
    return items;
}

const std::map<std::string, long long> kNoCounts;

// One iteration is one keystroke: the ranking of the whole window list for the query typed so
// far, handed out as the rows to publish, as the palette does on every change of its text.
void BM_KeystrokeRankAndPublish(benchmark::State& state) {
    PaletteRanker ranker;
    ranker.setWindows(sampleItems(static_cast<size_t>(state.range(0))));
    auto queries = bench::typedQueries();
    size_t k = 0;
    for (auto _ : state) {
        auto rows = ranker.rank(queries[k++ % queries.size()], {}, kNoCounts);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_KeystrokeRankAndPublish)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The first keystroke of a query: every window scored, nothing to narrow from.
void BM_FirstKeystroke(benchmark::State& state) {
    PaletteRanker ranker;
    ranker.setWindows(sampleItems(static_cast<size_t>(state.range(0))));
    const std::string firsts[] = {"o", "e", "\xD0\xBF", "r"};
    size_t k = 0;
    for (auto _ : state) {
        auto rows = ranker.rank(firsts[k++ % 4], {}, kNoCounts);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_FirstKeystroke)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Scoring and sorting alone, without handing the rows out.
void BM_KeystrokeOrderOnly(benchmark::State& state) {
    PaletteRanker ranker;
    ranker.setWindows(sampleItems(static_cast<size_t>(state.range(0))));
    auto queries = bench::typedQueries();
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ranker.order(queries[k++ % queries.size()], {}, kNoCounts).data());
}
BENCHMARK(BM_KeystrokeOrderOnly)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The matcher over raw texts, lower-casing and splitting every candidate on every keystroke: the
// cost that preparing the texts once per scan removes.
void BM_KeystrokeUnprepared(benchmark::State& state) {
    auto items = sampleItems(static_cast<size_t>(state.range(0)));
    auto queries = bench::typedQueries();
    size_t k = 0;
    for (auto _ : state) {
        const auto& q = queries[k++ % queries.size()];
        int matched = 0;
        for (const auto& it : items)
            if (FuzzyMatcher::score(q, it.windowTitle) || FuzzyMatcher::score(q, it.appName))
                ++matched;
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_KeystrokeUnprepared)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Preparing a scan's window list, paid once per scan result.
void BM_PrepareRows(benchmark::State& state) {
    auto items = sampleItems(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        PaletteRanker ranker;
        ranker.setWindows(items);
        benchmark::DoNotOptimize(ranker.windows().data());
    }
}
BENCHMARK(BM_PrepareRows)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
