// What loading the caption file costs: a table-sized file against files far
// larger than the table, which must cost the same since reading stops once
// the table is full.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "bench_main.h"
#include "captions/captions.h"
#include "sample_rows.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr off_t kHugeSize = off_t{1} << 30;      // 1 GiB

fs::path benchDir;  // private folder holding the files below

// Bytes and read calls this process has asked the kernel for so far.
struct ReadTally {
    long long bytes = 0;
    long long calls = 0;
};

ReadTally readTally() {
    ReadTally t;
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") t.bytes = value;
        if (key == "syscr:") t.calls = value;
    }
    return t;
}

void writeFile(const fs::path& path, const std::string& text, off_t size) {
    std::ofstream(path, std::ios::binary) << text;
    // The rest is a hole: the file reads as NUL bytes and takes no disk.
    if (size > 0 && truncate(path.c_str(), size) != 0) std::perror("truncate");
}

void makeFiles() {
    // 200 lines, the last without a line end: exactly 200 rows.
    writeFile(benchDir / "rows200.txt", support::sampleRowsText(kMaxCaptionLines, false), 0);
    // The same 200 lines, all ended, then text-less bytes to 1 GiB.
    writeFile(benchDir / "text_then_holes.txt", support::sampleRowsText(kMaxCaptionLines, true), kHugeSize);
    // 1 GiB of NUL bytes: every 79 of them make one empty row.
    writeFile(benchDir / "holes.txt", "", kHugeSize);
    // A file that never ends.
    fs::create_symlink("/dev/zero", benchDir / "dev_zero");
}

void loadFile(benchmark::State& state, const char* fileName) {
    const std::string path = (benchDir / fileName).string();
    static CaptionTable table;
    const ReadTally before = readTally();
    const ReadTally overhead = readTally();  // what one look at the tally reads itself
    for (auto _ : state) {
        const bool opened = readCaptionFile(path.c_str(), table);
        benchmark::DoNotOptimize(opened);
        benchmark::ClobberMemory();
    }
    const ReadTally after = readTally();
    if (table.lineCount != kMaxCaptionLines) {
        state.SkipWithError(("expected a full table, got " + std::to_string(table.lineCount) + " rows").c_str());
        return;
    }
    const double loads = static_cast<double>(state.iterations());
    const long long tallyBytes = 2 * (overhead.bytes - before.bytes);
    const long long tallyCalls = 2 * (overhead.calls - before.calls);
    state.counters["bytes_read"] = static_cast<double>(after.bytes - before.bytes - tallyBytes) / loads;
    state.counters["read_calls"] = static_cast<double>(after.calls - before.calls - tallyCalls) / loads;
    if (fs::is_regular_file(benchDir / fileName))
        state.counters["file_size"] = static_cast<double>(fs::file_size(benchDir / fileName));
}

void registerLoads() {
    benchmark::RegisterBenchmark("Load/rows200_12KB", loadFile, "rows200.txt");
    benchmark::RegisterBenchmark("Load/text_then_holes_1GiB", loadFile, "text_then_holes.txt");
    benchmark::RegisterBenchmark("Load/holes_1GiB", loadFile, "holes.txt");
    benchmark::RegisterBenchmark("Load/dev_zero", loadFile, "dev_zero");
}

}  // namespace

int main(int argc, char** argv) {
    const ScratchDir files;
    benchDir = files.path();
    return runBenchmarks(argc, argv, [] {
        makeFiles();
        registerLoads();
        return true;
    });
}
