// Tolvaren scroller in a web browser: the program's own loader, clock and
// drawing, with the browser's animation frames as the toolkit's loop.
//
// One program serves the page for its whole life, as one desktop window
// would if it could take a new file: the page writes the caption bytes into
// the working folder as captions.txt and asks the program to load them, and
// the program's own loader reads them into its table. The crawl's clock
// follows the time that has passed, by default 720 ticks a second, the pace
// called 1x here as in the recorder and its videos, on a screen of any
// refresh rate; a frame between two ticks shows the crawl between them. The page's own controls
// take the keys and clicks; the canvas, like the desktop window, takes none.
// An animation frame whose picture would be the one shown (a held crawl, a
// tick not yet due) draws nothing: the canvas keeps what it shows, and a
// resting page costs the machine next to nothing.
#include <GL/freeglut.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "captions/captions.h"
#include "captions/letters.h"
#include "crawl/clock.h"
#include "crawl/letter_view.h"
#include "crawl/stroke_width.h"
#include "crawl/view.h"
#include "crawl/visible_rows.h"
#include "crawl/window.h"
#include "record/options.h"
#include "web/fixed_function.h"
#include "web/offscreen.h"

namespace {

constexpr const char* kCanvas = "#canvas";

constexpr double kMaxFrameSeconds = 0.1; // a slower frame counts as this long: the crawl slows, never jumps

// The page's options at start, as it hands them over:
//   --from=DIGITS  start with the state after that many ticks
//   --pause        hold the crawl at that state, drawing on
//   --rate=N       N ticks a second (a positive number); --rate=0, one a frame
//   --overlay      a transparent background, for a video overlay
//   --letters=bytes  the text's bytes as the desktop program draws them,
//                  not its UTF-8 letters
struct Options {
    std::uint64_t from = 0;
    bool pause = false;
    double rate = static_cast<double>(kDefaultRate);
    bool overlay = false;
    bool bytes = false;
};

struct Run {
    double ticksDone = 0;  // ticks the clock has run (a start, a seek or a load not counted)
    double frames = 0;     // animation frames run
    double pictures = 0;   // frames drawn: the frames whose picture was new
    double tick = 0;       // the crawl's tick within its cycle: its state is crawlStateAfter(tick)
    double startTick = 0;  // where --from started it, within the cycle: where a new file starts
    double rate = static_cast<double>(kDefaultRate);  // ticks a second; 0: one tick an animation frame
    double owed = 0;       // the part of a tick the time has run beyond `tick` [0, 1)
    double lastTime = -1;  // when the last frame was drawn, in ms; negative: not yet
    bool paused = false;
    int width = 0;         // the canvas in device pixels
    int height = 0;
    int loads = 0;         // texts loaded: each may end at another tick
} run;

// The canvas's own text and crawl: the table the page's text was read
// into (its letters, or with --letters=bytes its bytes), and where its
// crawl is (the state after run.tick ticks).
LetterTable pageTable;
std::string textName = kCaptionFile;  // what the page calls the text, in its warnings
std::string uncovered;                // the text's letters the crawl has no glyph for, named
CrawlState pageCrawl = {kStartPosition, kTimerStart};

// What the canvas shows: the table, the plane's position and the canvas's
// size make the picture, and nothing else does.
struct Shown {
    bool valid = false;    // false: nothing drawn yet, or a new table since
    float position = 0;
    int width = 0;
    int height = 0;
} shown;

// A count of ticks written in decimal, of any length. A count too large to
// hold differs from the one returned by a whole number of cycles, which
// brings the crawl to the same state.
std::uint64_t ticksFromDigits(const char* digits) {
    std::uint64_t value = 0;
    std::uint64_t remainder = 0;  // value modulo kCycleTicks, kept as the digits come
    bool fits = true;
    for (const char* p = digits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        if (value > (UINT64_MAX - digit) / 10) fits = false;
        value = value * 10 + digit;
        remainder = (remainder * 10 + digit) % kCycleTicks;
    }
    return fits ? value : kCycleTicks + remainder;
}

Options readOptions(int argc, char** argv) {
    Options options;
    constexpr const char kFrom[] = "--from=";
    constexpr const char kRate[] = "--rate=";
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], kFrom, sizeof kFrom - 1) == 0) options.from = ticksFromDigits(argv[k] + sizeof kFrom - 1);
        else if (std::strncmp(argv[k], kRate, sizeof kRate - 1) == 0) options.rate = std::atof(argv[k] + sizeof kRate - 1);
        else if (std::strcmp(argv[k], "--pause") == 0) options.pause = true;
        else if (std::strcmp(argv[k], "--overlay") == 0) options.overlay = true;
        else if (std::strcmp(argv[k], "--letters=bytes") == 0) options.bytes = true;
    }
    if (!(options.rate >= 0.0)) options.rate = static_cast<double>(kDefaultRate);
    return options;
}

struct Size {
    int width, height;
};

// The canvas in device pixels at its size on the page.
Size canvasSize() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    return {std::max(1, static_cast<int>(std::lround(cssWidth * ratio))),
            std::max(1, static_cast<int>(std::lround(cssHeight * ratio)))};
}

// The canvas drawn in device pixels at its size on the page, its strokes as
// wide as a video's of that size (crawl/stroke_width.h); a new size is a
// reshape, as a resized window is.
void fitCanvas() {
    const auto [width, height] = canvasSize();
    if (width == run.width && height == run.height) return;
    emscripten_set_canvas_element_size(kCanvas, width, height);
    run.width = width;
    run.height = height;
    glLineWidth(static_cast<float>(frameStrokeWidth(width, height)));
    reshapeView(width, height);
}

void stepTick() {
    advanceCrawl(pageCrawl);
    ++run.ticksDone;
    // Past a whole cycle the crawl is where it was one tick in.
    run.tick = run.tick >= static_cast<double>(kCycleTicks) ? 1 : run.tick + 1;
}

// The ticks the time since the last frame asks for; at most a bounded
// number, so a slow or resting page slows the crawl instead of jumping it.
void advanceByTime(double now) {
    if (run.rate <= 0) {
        stepTick();
        return;
    }
    const double seconds = run.lastTime < 0 ? 0 : std::clamp((now - run.lastTime) / 1000.0, 0.0, kMaxFrameSeconds);
    run.owed += seconds * run.rate;
    while (run.owed >= 1) {
        stepTick();
        run.owed -= 1;
    }
}

// The crawl as a frame shows it: at its tick, or part of the way to the
// next (crawlStateToward).
CrawlState shownState() { return crawlStateToward(pageCrawl, run.owed); }

// One frame of the canvas, drawn and shown as the desktop's display
// callback draws and shows one, unless its picture is the one shown.
void drawFrame() {
    const CrawlState state = shownState();
    const bool same = shown.valid && shown.position == state.position && shown.width == run.width &&
                      shown.height == run.height;
    if (same) return;
    renderCrawl(pageTable, state, allRows(pageTable));
    glutSwapBuffers();
    shown = Shown{true, state.position, run.width, run.height};
    ++run.pictures;
}

// The end of the loaded text in frames of one height, kept: the page asks
// for the canvas's at every frame and for a video's at every change of its
// settings, and the answer changes only with the text or the height.
struct EndMemo {
    int loads = -1;
    int height = 0;
    double lineWidth = 0;
    std::uint64_t tick = 0;
};
EndMemo canvasEnd;  // the seek bar's
EndMemo videoEnd;   // Save video's
EndMemo readEnd;    // the read end, the same for every size

// Reckoned as the recorder reckons it, for frames `height` pixels high with
// strokes `lineWidth` pixels wide (both times the supersampling), so that
// the page's ends are the recorder's for frames drawn alike.
std::uint64_t endTick(EndMemo& memo, int height, double lineWidth) {
    if (memo.loads != run.loads || memo.height != height || memo.lineWidth != lineWidth)
        memo = {run.loads, height, lineWidth, crawlEndTick(strokeRowsOf(pageTable), height, lineWidth)};
    return memo.tick;
}

// The read end of the loaded text (crawl/visible_rows.h), kept.
std::uint64_t readEndTick() {
    if (readEnd.loads != run.loads) readEnd = {run.loads, 0, 0, crawlReadEndTick(strokeRowsOf(pageTable))};
    return readEnd.tick;
}

// For anyone timing the page: a mark in the browser's performance timeline.
EM_JS(void, markFirstFrame, (), { performance.mark('tolvaren-first-frame'); });

// One animation frame: the ticks its time asks for, unless held, and one frame.
void animationFrame() {
    fitCanvas();
    const double now = emscripten_get_now();
    if (!run.paused) advanceByTime(now);
    run.lastTime = now;
    drawFrame();
    if (++run.frames == 1) markFirstFrame();
}

void seek(std::uint64_t ticks) {
    const std::uint64_t tick = tickInCycle(ticks);
    pageCrawl = crawlStateAfter(tick);
    run.tick = static_cast<double>(tick);
    run.owed = 0;
}

}  // namespace

bool webReadsBytes = false;

bool readPageText(const char* fileName, LetterTable& table) {
    if (!webReadsBytes) return readLetterFile(fileName, table);
    static CaptionTable bytes;
    if (!readCaptionFile(fileName, bytes)) return false;
    lettersFromBytes(bytes, table);
    return true;
}

// What the page asks of the program. Ticks cross as doubles: every tick of
// a cycle is a whole number well within their exact range.
extern "C" {
EMSCRIPTEN_KEEPALIVE double tolvarenTicks() { return run.ticksDone; }
EMSCRIPTEN_KEEPALIVE double tolvarenFrames() { return run.frames; }
EMSCRIPTEN_KEEPALIVE double tolvarenPictures() { return run.pictures; }
EMSCRIPTEN_KEEPALIVE double tolvarenTick() { return run.tick; }
EMSCRIPTEN_KEEPALIVE double tolvarenStartTick() { return run.startTick; }
EMSCRIPTEN_KEEPALIVE int tolvarenPaused() { return run.paused ? 1 : 0; }

// Reads captions.txt from the working folder into the table with the
// program's own loader, and sets the crawl to tick `tick`, or leaves it
// where it is when `tick` is negative. A file that cannot be opened gets the
// program's open-failure message and leaves an empty table: a black crawl,
// ready for the next file. Returns 1 when the file was read, else 0.
EMSCRIPTEN_KEEPALIVE int tolvarenLoad(double tick) {
    ++run.loads;
    const bool read = readPageText(kCaptionFile, pageTable);
    uncovered = read ? letterList(uncoveredLetters(pageTable)) : "";
    if (read) {
        if (looksLikeUtf16(pageTable)) writeUtf16Warning(kProgramName, textName.c_str());
    } else {
        pageTable = LetterTable{};
        writeOpenFailure(kCaptionFile);
        std::fflush(stdout);  // the message has no line end to send it on its way
    }
    if (tick >= 0) seek(static_cast<std::uint64_t>(tick));
    shown.valid = false;  // a new table: the next frame draws it
    return read ? 1 : 0;
}

// The seek bar's end: the tick from which nothing of the loaded text lights
// the canvas, at its size now, any more: the end of the crawl's life,
// before the canvas stays black until the restart.
EMSCRIPTEN_KEEPALIVE double tolvarenEndTick() {
    const auto [width, height] = canvasSize();
    return static_cast<double>(endTick(canvasEnd, height, frameStrokeWidth(width, height)));
}

// The stroke width of a frame of width x height, pixels: Save video's default.
EMSCRIPTEN_KEEPALIVE int tolvarenStrokeWidth(int width, int height) {
    return frameStrokeWidth(std::max(1, width), std::max(1, height));
}

// The text's end in video frames of width x height, their strokes
// `lineWidth` pixels wide (0: the size's own) and drawn `supersample`
// times as large.
static std::uint64_t videoEndTick(int width, int height, int lineWidth, int supersample) {
    const int n = std::max(1, supersample);
    const int strokes = lineWidth > 0 ? lineWidth : tolvarenStrokeWidth(width, height);
    return endTick(videoEnd, std::max(1, height) * n, static_cast<double>(strokes) * n);
}

// The last tick a video from tick `from` (a whole number) of width x height
// shows by default, its strokes `lineWidth` pixels wide (0: the size's own)
// and drawn `supersample` times as large: as the recorder's with no length
// option, the read end of the loaded text, or from there on until it has
// gone from its frames.
EMSCRIPTEN_KEEPALIVE double tolvarenLastTick(double from, int width, int height, int lineWidth, int supersample) {
    const auto start = static_cast<std::uint64_t>(std::max(0.0, from));
    return static_cast<double>(lastTickReadBy(start, readEndTick(), videoEndTick(width, height, lineWidth, supersample)));
}

// The same video's last tick where it goes on until the text has gone, as
// the recorder's --until-gone.
EMSCRIPTEN_KEEPALIVE double tolvarenGoneTick(double from, int width, int height, int lineWidth, int supersample) {
    const auto start = static_cast<std::uint64_t>(std::max(0.0, from));
    return static_cast<double>(lastTickUntilGone(start, videoEndTick(width, height, lineWidth, supersample)));
}

// The read end of the loaded text, a tick of the crawl's cycle.
EMSCRIPTEN_KEEPALIVE double tolvarenReadEndTick() { return static_cast<double>(readEndTick()); }

// The read end of the cycle tick `from` (a whole number) lies in, or -1
// when `from` is at or past it there: where a fit from `from` ends.
EMSCRIPTEN_KEEPALIVE double tolvarenReadEndAfter(double from) {
    const auto start = static_cast<std::uint64_t>(std::max(0.0, from));
    const std::uint64_t tick = tickInCycle(start);
    const std::uint64_t end = readEndTick();
    return tick < end ? static_cast<double>(start + (end - tick)) : -1.0;
}

// The name the page's warnings give the text loaded next (a file opened as
// utf16.txt is named so), UTF-8; the file itself is captions.txt all the same.
EMSCRIPTEN_KEEPALIVE void tolvarenNameText(const char* name) { textName = name; }

// The loaded text's letters the crawl has no glyph for, each once in the
// order they first come, a space between two ("漢 字 🙂"); "" when none.
EMSCRIPTEN_KEEPALIVE const char* tolvarenUncovered() { return uncovered.c_str(); }

EMSCRIPTEN_KEEPALIVE void tolvarenSeek(double tick) { seek(tick > 0 ? static_cast<std::uint64_t>(tick) : 0); }

// Holding shows a whole tick, exactly.
EMSCRIPTEN_KEEPALIVE void tolvarenSetPaused(int paused) {
    run.paused = paused != 0;
    run.owed = 0;
}

// Ticks a second; 0 for one tick an animation frame.
EMSCRIPTEN_KEEPALIVE void tolvarenSetRate(double rate) {
    run.rate = rate > 0 ? rate : 0;
    run.owed = 0;
}
}

int main(int argc, char** argv) {
    const Options options = readOptions(argc, argv);
    webReadsBytes = options.bytes;

    // The toolkit's window is the page's canvas; without WebGL there is none.
    // An overlay's canvas has an alpha channel for the page behind it to show through.
    const unsigned int mode = kCrawlDisplayMode | (options.overlay ? GLUT_ALPHA : 0u);
    if (startCrawlWindow(kProgramName, kWindowTitle, kWindowWidth, kWindowHeight, mode) == 0) {
        std::fputs("tolvaren-scroller: this browser draws no WebGL, so the crawl cannot be shown\n", stderr);
        return 1;
    }
    if (options.overlay) web::setAlphaMode(web::AlphaMode::kPremultiplied);

    tolvarenLoad(0);
    seek(options.from);
    run.startTick = run.tick;
    run.paused = options.pause;
    run.rate = options.rate;
    // The browser's timing: one call per animation frame. Does not return.
    emscripten_set_main_loop(animationFrame, 0, 1);
    return 0;
}
