// The crawl drawn outside the program: a window set up as the program sets
// up its own, and frames of any size read back as RGB pictures.
//
// The snapshot tool, the frame tests, the frame benchmark and the video
// recorder all draw through here, each its own table and crawl, so each
// shows exactly what the program's own renderFrame draws of them. Needs a
// display for the GL context ($DISPLAY).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "captions/captions.h"
#include "captions/letters.h"
#include "crawl/clock.h"

// An RGB picture, 3 bytes a pixel, rows from the top.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3 bytes
};

// Sets up the toolkit with `name` as the program name (and no other
// argument) and opens a window of width x height titled `name`, with the
// program's display mode and the crawl's fixed GL state. Its context is the
// current one afterwards. The toolkit can be set up once in a process: a
// second call does nothing.
void openCrawlWindow(const char* name, int width, int height);

// A frame that cannot be drawn: the graphics library refused the
// off-screen frame's size or reported an error; what() says which.
struct CaptureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Which rows a captured frame draws: all of them, as the program's own
// window does, or only those that may light a pixel of that frame (see
// crawl/visible_rows.h). The pixels are the same; a long text draws in a
// fraction of the time.
enum class CaptureRows { all, mayLight };

// Draws the frame of `table` at `state` at width x height, as the program's
// display callback would in a window of that size, and reads it back. The frame is
// drawn off-screen (a framebuffer object of that size), so it may be larger
// than the window or the screen and nothing on the screen can cover it.
// Needs openCrawlWindow first.
//
// With `supersample` N above 1 the frame is drawn N times as wide and high
// with lines N times as wide, and each N x N block is averaged into one
// pixel: the same picture with smooth edges. At 1 it is the program's own
// pixels. Throws CaptureError when the frame cannot be drawn.
RgbFrame captureCrawlFrame(const CaptionTable& table, const CrawlState& state, int width, int height,
                           int supersample = 1, CaptureRows rows = CaptureRows::all);

// How a frame's strokes are drawn: `width` pixels wide in the frame, which
// is drawn `supersample` times as large (with lines that many times as
// wide) and averaged down.
struct Strokes {
    float width = 0.0f;
    int supersample = 1;
};

// captureCrawlFrame with strokes of their own width instead of the
// window's line width: the recorder's and the snapshot tool's frames, at
// the width of crawl/stroke_width.h or one asked for. The window's line
// width is as it was afterwards.
RgbFrame captureCrawlFrame(const CaptionTable& table, const CrawlState& state, int width, int height,
                           Strokes strokes, CaptureRows rows = CaptureRows::all);

// The same frames of a letter table (captions/letters.h), drawn with the
// crawl's letters: the recorder's and the snapshot tool's.
RgbFrame captureCrawlFrame(const LetterTable& table, const CrawlState& state, int width, int height,
                           int supersample = 1, CaptureRows rows = CaptureRows::all);
RgbFrame captureCrawlFrame(const LetterTable& table, const CrawlState& state, int width, int height,
                           Strokes strokes, CaptureRows rows = CaptureRows::all);

// Makes the off-screen frame of width x height the target of drawing (as
// captureCrawlFrame does) and the view that size, without drawing: for
// callers that draw with renderFrame or renderCrawl themselves, e.g. inside
// a GL query.
// Throws CaptureError when the graphics library cannot make it.
void targetCrawlFrame(int width, int height);
