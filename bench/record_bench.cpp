// What a frame of tolvaren-record costs: the crawl drawn off-screen and read
// back (captureCrawlFrame), then converted and encoded (VideoEncoder), at
// video sizes, with the share of each. Needs a display (scripts/with-xvfb.sh).
//
// Frames follow the crawl from position -100 (rows rising and the first
// ones far off) at the recorder's default 12 ticks a frame, as a recording
// does; the encoder's last frames, held back for its look-ahead, are
// encoded after the timing. The encoders' start-up and look-ahead weigh on
// short runs: take --benchmark_min_time=2 for figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "captions/captions.h"
#include "crawl/capture.h"
#include "crawl/clock.h"
#include "record/encoder.h"
#include "record/options.h"
#include "program.h"
#include "sample_rows.h"
#include "scratch_dir.h"

namespace {

constexpr float kFirstPosition = -100.0f;  // rows rising into view
constexpr std::size_t kRowWidth = 60;      // characters a row of the full table

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}};

// The caption table of a run: the sample file, or every row full.
enum class Captions { sample, fullRows };

void fillTable(Captions captions) {
    if (captions == Captions::sample) {
        if (!readCaptionFile(support::sampleCaptions().c_str(), captionTable)) std::abort();
        return;
    }
    std::memset(&captionTable, 0, sizeof captionTable);
    for (int i = 0; i < kMaxCaptionLines; ++i) {
        const std::string row = sampleRow(i, kRowWidth);
        std::memcpy(captionTable.lines[i], row.data(), row.size());
    }
    captionTable.lineCount = kMaxCaptionLines;
}

using Clock = std::chrono::steady_clock;

void recordFrames(benchmark::State& state, Captions captions, Size size, VideoFormat format) {
    fillTable(captions);
    crawlState = CrawlState{kFirstPosition, kTimerStart};
    const RecordOptions defaults = parseRecordOptions({}).options;
    ScratchDir scratch;
    VideoEncoder encoder((scratch.path() / "bench.video").string(), format, false, size.width, size.height, defaults.fps);
    Clock::duration drawing{};
    for (auto _ : state) {
        for (long t = 0; t < defaults.ticksPerFrame; ++t) advanceCrawl(crawlState);
        const Clock::time_point start = Clock::now();
        const RgbFrame frame = captureCrawlFrame(size.width, size.height);
        drawing += Clock::now() - start;
        encoder.addFrame(frame);
    }
    const double encoding = encoder.busySeconds();
    encoder.finish();  // after the timed loop
    const double drawn = std::chrono::duration<double>(drawing).count();
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draw_ms"] = 1e3 * drawn / frames;
    state.counters["encode_ms"] = 1e3 * encoding / frames;
    state.counters["draw_share"] = drawn / (drawn + encoding);
    state.counters["encode_share"] = encoding / (drawn + encoding);
    state.counters["end_position"] = static_cast<double>(crawlState.position);
}

void registerRuns() {
    for (const Size size : kSizes) {
        for (const Captions captions : {Captions::sample, Captions::fullRows}) {
            const std::string name = std::string("record/") +
                                     (captions == Captions::sample ? "sample" : "rows:200") + "/" +
                                     std::to_string(size.width) + "x" + std::to_string(size.height);
            benchmark::RegisterBenchmark((name + "/h264").c_str(), recordFrames, captions, size, VideoFormat::mp4)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            if (size.width == kSizes[0].width && captions == Captions::sample)
                benchmark::RegisterBenchmark((name + "/vp9").c_str(), recordFrames, captions, size, VideoFormat::webm)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "record_bench: no display; run it under scripts/with-xvfb.sh\n");
        return 1;
    }
    openCrawlWindow("record_bench", 64, 64);
    benchmark::AddCustomContext("h264_encoder", encoderName(VideoFormat::mp4, false));
    benchmark::AddCustomContext("vp9_encoder", encoderName(VideoFormat::webm, false));
    registerRuns();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
