// tolvaren-record: renders the crawl of a caption file to a video, frame by
// frame with the program's own clock and drawing, at a chosen speed.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "captions/captions.h"
#include "crawl/capture.h"
#include "crawl/clock.h"
#include "record/encoder.h"
#include "record/options.h"
#include "record/pending_file.h"
#include "record/progress.h"
#include "record/schedule.h"

namespace {

constexpr int kBadInput = 2;           // exit status: the command line or a file named in it
constexpr int kFailed = 1;             // exit status: the run itself failed
constexpr double kProgressPeriod = 0.1;  // seconds between two updates of the bar

using Clock = std::chrono::steady_clock;

[[noreturn]] void quit(int status, const std::string& message) {
    std::fprintf(stderr, "tolvaren-record: %s\n", message.c_str());
    std::exit(status);
}

// Why the caption file cannot be read: the loader only says that it cannot.
std::string whyUnreadable(const std::string& name, int openError) {
    struct stat info;
    if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    return std::strerror(openError != 0 ? openError : EIO);
}

// Refuses an output that exists, unless it may be replaced; a folder never may.
void checkOutput(const RecordOptions& o) {
    struct stat info;
    if (stat(o.out.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) quit(kBadInput, "cannot write " + o.out + ": it is a folder");
    if (!o.overwrite) quit(kBadInput, o.out + " exists; give -y to replace it");
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = parseRecordOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) quit(kBadInput, parsed.error);
    const RecordOptions& o = parsed.options;
    if (o.help) {
        std::fputs(recordUsage().c_str(), stdout);
        return 0;
    }

    errno = 0;
    if (!readCaptionFile(o.captions.c_str(), captionTable))
        quit(kBadInput, "cannot open the caption file '" + o.captions + "': " + whyUnreadable(o.captions, errno));
    checkOutput(o);
    std::string error;
    if (!createPendingFile(o.out, error)) quit(kBadInput, error);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        quit(kFailed, "no display for GL: set DISPLAY, or run under xvfb-run or scripts/with-xvfb.sh");

    // The window is only the GL context's; frames are drawn off-screen.
    openCrawlWindow("tolvaren-record", 64, 64);

    const VideoFormat format = formatFor(o.out);
    const bool untilGone = o.to < 0;
    const long total = untilGone ? expectedFramesUntilGone(o, captionTable) : framesUpTo(o);
    const GoneRule rule = goneRule(captionTable);
    const bool terminal = isatty(STDERR_FILENO) != 0;

    const Clock::time_point start = Clock::now();
    long frames = 0;
    try {
        VideoEncoder encoder(pendingPath(), format, o.width, o.height, o.fps);
        // The frame before is encoded on a thread of its own while the next
        // is drawn: GL stays on this thread, and neither waits for the other.
        std::future<void> encoding;
        double lastShown = -kProgressPeriod;
        long tick = 0;
        for (bool last = false; !last; ++frames) {
            const long target = frameTick(o, frames);
            for (; tick < target; ++tick) advanceCrawl(crawlState);
            RgbFrame frame = captureCrawlFrame(o.width, o.height);
            last = untilGone ? crawlGone(rule, crawlState.position, frameIsBlack(frame)) : frames + 1 >= total;
            if (encoding.valid()) encoding.get();  // its failure is thrown here
            encoding = std::async(std::launch::async,
                                  [&encoder, drawn = std::move(frame)] { encoder.addFrame(drawn); });
            if (terminal && (since(start) - lastShown >= kProgressPeriod || last)) {
                lastShown = since(start);
                const std::string line = progressLine(frames + 1, last ? frames + 1 : total, untilGone && !last,
                                                       lastShown);
                std::fprintf(stderr, "\r%s", line.c_str());
            }
        }
        encoding.get();
        encoder.finish();
    } catch (const EncodeError& e) {
        discardPendingFile();
        if (terminal) std::fputc('\n', stderr);
        quit(kFailed, std::string(e.what()) + "; nothing written");
    }
    if (terminal) std::fputc('\n', stderr);
    if (!commitPendingFile(o.out, o.overwrite, error)) quit(kFailed, error);

    const double seconds = since(start);
    std::fprintf(stderr, "tolvaren-record: wrote %s: %ld frames of %dx%d at %d fps (%.2f s), ticks %ld to %ld, in %s (%.1f fps)\n",
                 o.out.c_str(), frames, o.width, o.height, o.fps, static_cast<double>(frames) / o.fps, o.from,
                 frameTick(o, frames - 1), clockText(seconds).c_str(), static_cast<double>(frames) / seconds);
    return 0;
}
