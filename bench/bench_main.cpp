/*
 * Checks the flags before running set-up, so a mistyped one costs no set-up work.
 */
#include "bench_main.h"

#include <benchmark/benchmark.h>

int runBenchmarks(int argc, char** argv, const std::function<bool()>& setUp) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!setUp()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
