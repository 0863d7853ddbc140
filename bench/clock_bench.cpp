// What the clock costs: one tick, a whole crawl cycle, one colour value.
#include <benchmark/benchmark.h>

#include "crawl/clock.h"

namespace {

void oneTick(benchmark::State& state) {
    CrawlState crawl = {kStartPosition, kTimerStart};
    for (auto _ : state) {
        advanceCrawl(crawl);
        benchmark::DoNotOptimize(crawl);
    }
}
BENCHMARK(oneTick);

// From the start until the tick that restarts the crawl, which leaves the
// state as the first tick left it.
void wholeCycle(benchmark::State& state) {
    CrawlState first = {kStartPosition, kTimerStart};
    advanceCrawl(first);
    long long ticks = 0;
    for (auto _ : state) {
        CrawlState crawl = first;
        ticks = 1;
        do {
            advanceCrawl(crawl);
            benchmark::DoNotOptimize(crawl);
            ++ticks;
        } while (crawl.position != first.position || crawl.restartTimer != first.restartTimer);
    }
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["ticks_per_s"] = benchmark::Counter(
        static_cast<double>(ticks) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(wholeCycle)->Unit(benchmark::kMillisecond);

void colourValue(benchmark::State& state) {
    float position = -2995.0f;
    int row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(row);
        float c = rowColour(position, row);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(colourValue);

}  // namespace

BENCHMARK_MAIN();
