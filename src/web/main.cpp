// Tolvaren scroller in a web browser: the program's own start-up, loader,
// clock and drawing, with the browser's animation frames as the toolkit's
// loop.
//
// The page puts the caption bytes into the working folder as captions.txt
// (or not, when it could not get them) and starts the program with its
// options. One animation frame is one tick and one drawn frame, so the
// crawl moves at the screen's refresh, as on a desktop whose driver waits
// for it, and rests while the page is hidden. The page's own controls take
// the keys and clicks; the canvas, like the desktop window, takes none.
#include <GL/freeglut.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "captions/captions.h"
#include "crawl/clock.h"
#include "crawl/view.h"
#include "web/fixed_function.h"

namespace {

constexpr const char* kCaptionFile = "captions.txt";  // the page puts it in the working folder
constexpr const char* kWindowTitle = "Tolvaren scroller";
constexpr int kWindowWidth = 800;   // CSS pixels, at first (the page's layout)
constexpr int kWindowHeight = 400;  // CSS pixels, at first
constexpr const char* kCanvas = "#canvas";

// The page's options, as it hands them over:
//   --from=DIGITS  start with the state after that many ticks
//   --pause        hold the crawl at that state, drawing on
struct Options {
    std::uint64_t from = 0;
    bool pause = false;
};

struct Run {
    double ticks = 0;   // ticks done since the start (a --from start not counted)
    double frames = 0;  // frames drawn
    bool paused = false;
    int width = 0;      // the canvas in device pixels
    int height = 0;
} run;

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
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], kFrom, sizeof kFrom - 1) == 0) options.from = ticksFromDigits(argv[k] + sizeof kFrom - 1);
        else if (std::strcmp(argv[k], "--pause") == 0) options.pause = true;
    }
    return options;
}

// The canvas drawn in device pixels at its size on the page, the strokes
// widened to match; a new size is a reshape, as a resized window is.
void fitCanvas() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double scale = emscripten_get_device_pixel_ratio();
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * scale)));
    web::setPixelScale(static_cast<float>(scale));
    if (width == run.width && height == run.height) return;
    emscripten_set_canvas_element_size(kCanvas, width, height);
    run.width = width;
    run.height = height;
    reshapeView(width, height);
}

// For anyone timing the page: a mark in the browser's performance timeline.
EM_JS(void, markFirstFrame, (), { performance.mark('tolvaren-first-frame'); });

// One animation frame: one tick, unless held, and one frame.
void animationFrame() {
    fitCanvas();
    if (!run.paused) {
        idleStep();
        ++run.ticks;
    }
    displayFrame();
    if (++run.frames == 1) markFirstFrame();
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE double tolvarenTicks() { return run.ticks; }
EMSCRIPTEN_KEEPALIVE double tolvarenFrames() { return run.frames; }
// Ends the run, before the page starts the crawl anew, as closing the
// window ends the desktop program: through exit, whose processing also
// takes the toolkit's listeners off the page.
EMSCRIPTEN_KEEPALIVE void tolvarenStop() {
    emscripten_cancel_main_loop();
    std::exit(0);
}
}

int main(int argc, char** argv) {
    const Options options = readOptions(argc, argv);
    loadCaptions(kCaptionFile);

    char programName[] = "tolvaren-scroller";
    char* toolkitArgs[] = {programName, nullptr};
    int toolkitArgCount = 1;
    glutInit(&toolkitArgCount, toolkitArgs);
    glutInitDisplayMode(kCrawlDisplayMode);
    glutInitWindowSize(kWindowWidth, kWindowHeight);
    // The toolkit's window is the page's canvas; without WebGL there is none.
    if (glutCreateWindow(kWindowTitle) == 0) {
        std::fputs("tolvaren-scroller: this browser draws no WebGL, so the crawl cannot be shown\n", stderr);
        return 1;
    }
    setUpCrawlGraphics();

    crawlState = crawlStateAfter(options.from);
    run.paused = options.pause;
    // The browser's timing: one call per animation frame. Does not return.
    emscripten_set_main_loop(animationFrame, 0, 1);
    return 0;
}
