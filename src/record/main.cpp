// tolvaren-record: renders the crawl of a caption file to a video, frame by
// frame with the program's own clock and drawing, at a chosen speed.
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "captions/captions.h"
#include "captions/letters.h"
#include "crawl/capture.h"
#include "crawl/letter_view.h"
#include "crawl/clock.h"
#include "record/encoder.h"
#include "record/interruptions.h"
#include "record/options.h"
#include "record/output_name.h"
#include "record/pending_output.h"
#include "record/pipeline.h"
#include "record/progress.h"
#include "record/schedule.h"
#include "record/sound.h"

namespace {

constexpr int kBadInput = 2;           // exit status: the command line or a file named in it
constexpr int kFailed = 1;             // exit status: the run itself failed
constexpr double kProgressPeriod = 0.1;  // seconds between two updates of the bar

using Clock = std::chrono::steady_clock;

bool terminal = false;  // stderr is a terminal: the progress bar shows there
LetterTable table;      // the caption file: its letters, or with --letters bytes its bytes as the program reads them
SoundPlan sound;        // the sound put in the video, with --audio

// "  with the sound of FILE (AAC)": what the progress line and the summary
// say of the sound; "" without one. A part writes none: the sound is put in
// once the parts are joined.
std::string soundNote(const RecordOptions& o) {
    if (o.audio.empty()) return "";
    if (o.parts > 0) return " without the sound of " + o.audio + " (a part holds none)";
    return " with the sound of " + o.audio + " (" + soundWrittenAs(sound, o.format, o.transparent) + ")";
}

// Every failure, before the output is begun or after, leaves nothing.
[[noreturn]] void quit(int status, const std::string& message) {
    std::fprintf(stderr, "tolvaren-record: %s; nothing written\n", message.c_str());
    std::exit(status);
}

// A run that failed once the output was begun: nothing of it is left.
[[noreturn]] void fail(const std::string& why) {
    discardPendingOutput();
    if (terminal) std::fputc('\n', stderr);  // below the progress bar
    quit(kFailed, why);
}

// Why the caption file cannot be read: the loader only says that it cannot.
std::string whyUnreadable(const std::string& name, int openError) {
    struct stat info;
    if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    return std::strerror(openError != 0 ? openError : EIO);
}

// "720 ticks a second (12 a frame)": the pace, as short as it reads.
std::string paceText(const RecordOptions& o) {
    char text[96];
    std::snprintf(text, sizeof text, "%.6g ticks a second (%.6g a frame)", ticksASecond(o),
                  static_cast<double>(o.ticksPerFrame) / static_cast<double>(o.paceFrames));
    return text;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Where the output goes: a video file, or the folder of an image sequence.
struct Output {
    std::string name;  // the file, or the sequence's folder
    OutputKind kind = OutputKind::file;
    SequenceName sequence;
    Replaceable replaceable;  // the files a folder replaced may hold
};

Output outputOf(const RecordOptions& o) {
    Output out;
    out.name = o.out;
    if (o.format == VideoFormat::pngSequence && splitSequenceName(o.out, out.sequence)) {
        out.name = out.sequence.folder;
        out.kind = OutputKind::folder;
        const SequenceName sequence = out.sequence;
        out.replaceable = [sequence](const std::string& file) { return isSequenceFile(sequence, file); };
    }
    return out;
}

// What the encoder writes to: the hidden file, or the pattern in the hidden folder.
std::string encoderPath(const Output& out) {
    if (out.kind == OutputKind::file) return pendingPath();
    const SequenceName& s = out.sequence;
    const std::string number = s.digits > 0 ? "%0" + std::to_string(s.digits) + "d" : "%d";
    return pendingPath() + "/" + s.prefix + number + s.suffix;
}

// The caption file into `table`: its letters, or its bytes; false when it cannot be opened.
bool readText(const RecordOptions& o) {
    if (!o.bytes) return readLetterFile(o.captions.c_str(), table);
    static CaptionTable bytes;
    if (!readCaptionFile(o.captions.c_str(), bytes)) return false;
    lettersFromBytes(bytes, table);
    return true;
}

// The options, the captions read, the end of the video and the frames to
// write known, the output begun, the GL window open.
RecordOptions setUp(int argc, char** argv, Output& out, FrameRange& range) {
    const ParsedOptions parsed = parseRecordOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) quit(kBadInput, parsed.error);
    RecordOptions o = parsed.options;
    if (o.help) {
        std::fputs(recordUsage().c_str(), stdout);
        std::exit(0);
    }
    errno = 0;
    if (!readText(o))
        quit(kBadInput, "cannot open the caption file '" + o.captions + "': " + whyUnreadable(o.captions, errno));
    // Recorded as it is, as the program shows it, with the same warning.
    if (looksLikeUtf16(table)) writeUtf16Warning("tolvaren-record", o.captions.c_str());
    warnIfUncovered("tolvaren-record", table);
    // The sound checked whole, and the lengths it or the text set, before anything is written.
    if (!o.audio.empty()) {
        std::string why;
        if (!checkSoundFile(o.audio, sound.file, why)) quit(kBadInput, why);
        why = lengthOfSound(o, sound.file.seconds);
        if (!why.empty()) quit(kBadInput, why);
    }
    if (o.fit > 0.0 || o.fitSound) {
        const std::string why = fitToReadEnd(o, strokeRowsOf(table));
        if (!why.empty()) quit(kBadInput, why);
    }
    if (o.to < 0) {
        const StrokeRows rows = strokeRowsOf(table);
        o.to = o.untilGone ? untilGoneTick(o, rows) : readEndOrGoneTick(o, rows);
    }
    const std::string whyNotPart = partOf(o, range);
    if (!whyNotPart.empty()) quit(kBadInput, whyNotPart);
    if (!o.audio.empty()) {
        sound.offset = o.audioOffset;
        sound.fade = o.audioFade;
        sound.videoSeconds = static_cast<double>(framesUpTo(o)) / o.fps;
    }
    out = outputOf(o);
    std::string error;
    if (!outputMayBeWritten(out.name, out.kind, o.overwrite, out.replaceable, error)) quit(kBadInput, error);
    if (!createPendingOutput(out.name, out.kind, error)) quit(kBadInput, error);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        fail("no display to draw with (DISPLAY is not set): run it on a desktop, or under a virtual display, "
             "e.g. xvfb-run -a tolvaren-record ... (xvfb-run is in Debian's xvfb package)");
    // The window is only the GL context's; frames are drawn off-screen.
    openCrawlWindow("tolvaren-record", 64, 64);
    return o;
}

// Draws and encodes the frames of `range`. Throws whatever fails.
void recordFrames(const RecordOptions& o, const FrameRange& range, const std::string& path, Clock::time_point start) {
    const long total = range.count;
    const bool withSound = !o.audio.empty() && o.parts == 0;
    VideoEncoder encoder(path, o.format, o.transparent, o.width, o.height, o.fps, withSound ? &sound : nullptr,
                         o.quality, range.first);
    EncodingPipeline encoding(encoder);
    ProgressLine progress;
    double lastShown = -kProgressPeriod;
    // The first frame's tick reached at once, however far; then frame to frame.
    long tick = frameTick(o, range.first);
    CrawlState crawl = crawlStateAfter(static_cast<std::uint64_t>(tick));
    const std::string note = soundNote(o);
    for (long n = 0; n < total; ++n) {
        const long k = range.first + n;
        for (const long target = frameTick(o, k); tick < target; ++tick) advanceCrawl(crawl);
        // Between two ticks, the plane part of the way to the next one's place.
        encoding.add(captureCrawlFrame(table, crawlStateToward(crawl, frameTickPart(o, k)), o.width, o.height,
                                       Strokes{static_cast<float>(strokeWidthOf(o)), o.supersample},
                                       CaptureRows::mayLight));
        const bool last = n + 1 == total;
        if (terminal && (since(start) - lastShown >= kProgressPeriod || last)) {
            lastShown = since(start);
            std::fputs(progress.update(progressLine(n + 1, total, lastShown) + " " + note).c_str(), stderr);
        }
    }
    encoding.finish();
    if (terminal) std::fputc('\n', stderr);
}

// " (part 2 of 4: frames 150 to 299 of 600)"; "" for the whole video.
std::string partNote(const RecordOptions& o, const FrameRange& range) {
    if (o.parts == 0) return "";
    return " (part " + std::to_string(o.part) + " of " + std::to_string(o.parts) + ": frames " +
           std::to_string(range.first) + " to " + std::to_string(range.first + range.count - 1) + " of " +
           std::to_string(framesUpTo(o)) + ")";
}

}  // namespace

int main(int argc, char** argv) {
    terminal = isatty(STDERR_FILENO) != 0;
    // Before any other thread: the driver's, the encoder's, the codec's.
    watchInterruptions(terminal, settlePendingOutput);
    Output out;
    FrameRange range;
    const RecordOptions o = setUp(argc, argv, out, range);

    const Clock::time_point start = Clock::now();
    const long frames = range.count;
    try {
        recordFrames(o, range, encoderPath(out), start);
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("an unexpected error");
    }
    std::string error;
    if (!commitPendingOutput(out.name, o.overwrite, out.replaceable, error)) quit(kFailed, error);

    const double seconds = since(start);
    std::fprintf(stderr,
                 "tolvaren-record: wrote %s: %ld frame%s of %dx%d at %d fps (%.2f s)%s, ticks %ld to %ld at %s%s, "
                 "in %s (%.1f fps)\n",
                 o.out.c_str(), frames, frames == 1 ? "" : "s", o.width, o.height, o.fps,
                 static_cast<double>(frames) / o.fps, partNote(o, range).c_str(), frameTick(o, range.first),
                 frameTick(o, range.first + frames - 1), paceText(o).c_str(), soundNote(o).c_str(),
                 clockText(seconds).c_str(), static_cast<double>(frames) / seconds);
    return 0;
}
