// What a frame of tolvaren-record costs, its two halves side by side in one
// run: the recorder's loop (each frame drawn and read back while the one
// before is encoded on a thread of its own: EncodingPipeline, as the
// recorder runs it), against drawing and read-back alone
// (captureCrawlFrame, of the rows that may light a pixel, as the recorder
// draws them, and of every row, as the program's window draws them) and
// encoding alone (VideoEncoder) of the same frames with the same settings.
// Then what --supersample and --transparent cost, and each encoder at each
// --quality. The target for a long
// text: the 200-row table's recorder at least 0.6 times the sample's.
// Needs a display (scripts/with-xvfb.sh).
//
// Frames follow the crawl from position -100 (rows rising and the first
// ones far off) at the recorder's default 12 ticks a frame, as a recording
// does. Encoding alone takes its frames from a reel drawn beforehand and
// played forwards and backwards, so the motion stays smooth. The encoders'
// start-up and look-ahead weigh on short runs: take
// --benchmark_min_time=2 for figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_display.h"
#include "bench_main.h"
#include "captions/captions.h"
#include "crawl/capture.h"
#include "crawl/clock.h"
#include "crawl/stroke_width.h"
#include "record/encoder.h"
#include "record/options.h"
#include "record/pipeline.h"
#include "program.h"
#include "sample_rows.h"
#include "scratch_dir.h"

namespace {

constexpr float kFirstPosition = -100.0f;  // rows rising into view
constexpr int kReelFrames = 48;            // frames drawn for encoding alone

CaptionTable table;  // the text recorded
CrawlState crawl;    // and where its crawl is

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}};

// The caption table of a run: the sample file, or every row full.
enum class Captions { sample, fullRows };

// What a run times.
enum class Part {
    recorder,  // drawing and encoding side by side, as the recorder runs
    drawing,   // drawing and read-back alone
    drawingAllRows,  // the same with every row drawn, as the program's window draws them
    encoding,  // encoding alone, of frames drawn beforehand
};

// One run: what it times, of which crawl, and how the frames are made.
struct Run {
    Part part;
    Captions captions;
    Size size;
    VideoFormat format;
    bool transparent;
    int supersample;
    Quality quality = Quality::good;
};

void fillTable(Captions captions) {
    if (captions == Captions::sample) {
        if (!readCaptionFile(support::sampleCaptions().c_str(), table)) std::abort();
        return;
    }
    std::memset(&table, 0, sizeof table);
    for (int i = 0; i < kMaxCaptionLines; ++i) {
        const std::string& row = support::sampleRow(i);
        std::memcpy(table.lines[i], row.data(), row.size());
    }
    table.lineCount = kMaxCaptionLines;
}

// The next frame of the crawl, as the recorder takes it: its strokes the
// frame size's own width, only the rows that may light a pixel drawn,
// unless the run is to draw them all.
RgbFrame nextFrame(const Run& run, long ticksPerFrame) {
    for (long t = 0; t < ticksPerFrame; ++t) advanceCrawl(crawl);
    const CaptureRows rows = run.part == Part::drawingAllRows ? CaptureRows::all : CaptureRows::mayLight;
    const Strokes strokes{static_cast<float>(frameStrokeWidth(run.size.width, run.size.height)), run.supersample};
    return captureCrawlFrame(table, crawl, run.size.width, run.size.height, strokes, rows);
}

// Where the encoder writes: a file, or a sequence's pattern in a folder.
std::string outputIn(const ScratchDir& scratch, VideoFormat format) {
    return (scratch.path() / (format == VideoFormat::pngSequence ? "frame-%06d.png" : "bench.video")).string();
}

void recordFrames(benchmark::State& state, Run run) {
    fillTable(run.captions);
    crawl = CrawlState{kFirstPosition, kTimerStart};
    const RecordOptions defaults = parseRecordOptions({}).options;
    ScratchDir scratch;
    try {
        VideoEncoder encoder(outputIn(scratch, run.format), run.format, run.transparent, run.size.width,
                             run.size.height, defaults.fps, nullptr, run.quality);
        std::vector<RgbFrame> reel;
        if (run.part == Part::encoding)
            for (int k = 0; k < kReelFrames; ++k) reel.push_back(nextFrame(run, defaults.ticksPerFrame));
        EncodingPipeline pipeline(encoder);
        long k = 0;
        for (auto _ : state) {
            switch (run.part) {
            case Part::recorder:
                pipeline.add(nextFrame(run, defaults.ticksPerFrame));
                break;
            case Part::drawing:
            case Part::drawingAllRows:
                benchmark::DoNotOptimize(nextFrame(run, defaults.ticksPerFrame));
                break;
            case Part::encoding: {
                const long turn = k++ % (2 * kReelFrames - 2);  // forwards, then backwards
                encoder.addFrame(reel[static_cast<std::size_t>(turn < kReelFrames ? turn : 2 * kReelFrames - 2 - turn)]);
                break;
            }
            }
        }
        pipeline.finish();  // after the timed loop
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const char* partName(Part part) {
    switch (part) {
    case Part::recorder: return "recorder";
    case Part::drawing: return "draw";
    case Part::drawingAllRows: return "draw-all-rows";
    case Part::encoding: return "encode";
    }
    return "?";
}

const char* qualityName(Quality quality) {
    switch (quality) {
    case Quality::draft: return "draft";
    case Quality::good: return "good";
    case Quality::best: return "best";
    }
    return "?";
}

const char* formatName(VideoFormat format) {
    switch (format) {
    case VideoFormat::mp4: return "mp4";
    case VideoFormat::mov: return "mov";
    case VideoFormat::mkv: return "mkv";
    case VideoFormat::webm: return "webm";
    case VideoFormat::pngSequence: return "png";
    }
    return "?";
}

void add(const Run& run) {
    const std::string name = std::string(partName(run.part)) + "/" +
                             (run.captions == Captions::sample ? "sample" : "rows:200") + "/" +
                             std::to_string(run.size.width) + "x" + std::to_string(run.size.height) + "/" +
                             formatName(run.format) + (run.transparent ? "+alpha" : "") + "/" +
                             qualityName(run.quality) +
                             (run.supersample > 1 ? "/supersample:" + std::to_string(run.supersample) : "");
    benchmark::RegisterBenchmark(name.c_str(), recordFrames, run)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void registerRuns() {
    constexpr Part kParts[] = {Part::recorder, Part::drawing, Part::encoding};
    // The recorder against its two halves, as a default recording makes them.
    for (const Size size : kSizes)
        for (const Captions captions : {Captions::sample, Captions::fullRows})
            for (const Part part : kParts) add(Run{part, captions, size, VideoFormat::mp4, false, 1});
    // What leaving out the rows that light nothing gains, with a long text most.
    for (const Captions captions : {Captions::sample, Captions::fullRows})
        add(Run{Part::drawingAllRows, captions, kSizes[0], VideoFormat::mp4, false, 1});
    // Smooth letters: the drawing grows with N x N.
    for (const int n : {2, 3})
        for (const Part part : {Part::recorder, Part::drawing})
            add(Run{part, Captions::sample, kSizes[0], VideoFormat::mp4, false, n});
    // Each format opaque and as an overlay: the codec decides.
    for (const VideoFormat format : {VideoFormat::mov, VideoFormat::mkv, VideoFormat::webm, VideoFormat::pngSequence})
        for (const bool transparent : {false, true})
            if (format != VideoFormat::webm && !(format == VideoFormat::mov && transparent))  // below
                add(Run{Part::recorder, Captions::sample, kSizes[0], format, transparent, 1});
    // The other encoders against the halves, and each quality: VP9, opaque
    // and with alpha, and ProRes 4444.
    const struct {
        VideoFormat format;
        bool transparent;
    } kEncoders[] = {{VideoFormat::mp4, false}, {VideoFormat::webm, false}, {VideoFormat::webm, true},
                     {VideoFormat::mov, true}};
    for (const Size size : kSizes)
        for (const auto& e : kEncoders)
            for (const Quality quality : {Quality::draft, Quality::good, Quality::best})
                for (const Part part : {Part::recorder, Part::encoding})
                    if (e.format != VideoFormat::mp4 || quality != Quality::good)  // above
                        add(Run{part, Captions::sample, size, e.format, e.transparent, 1, quality});
}

// Which encoder each format takes, opaque and with alpha.
void describeEncoders() {
    for (const VideoFormat format : {VideoFormat::mp4, VideoFormat::mov, VideoFormat::webm, VideoFormat::pngSequence})
        for (const bool transparent : {false, true})
            if (const char* encoder = encoderName(format, transparent))
                benchmark::AddCustomContext(std::string(formatName(format)) + (transparent ? "+alpha" : ""), encoder);
}

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (!openBenchWindow("record_bench", 64, 64)) return false;
        describeEncoders();
        registerRuns();
        return true;
    });
}
