// What every benchmark program does around its own benchmarks: Google
// Benchmark's flags from the command line, the program's set-up, the run.
#pragma once

#include <functional>

// A benchmark program's main: takes Google Benchmark's flags (an unknown
// one ends the program), runs `setUp`, which registers the benchmarks, or
// says on stderr why they cannot run and returns false, then runs them.
// Returns the program's exit status.
int runBenchmarks(int argc, char** argv, const std::function<bool()>& setUp);
