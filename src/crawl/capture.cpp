#include "crawl/capture.h"

#include <algorithm>
#include <cstdio>
#include <string>

#define GL_GLEXT_PROTOTYPES  // framebuffer objects, GL 3.0
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "crawl/letter_view.h"
#include "crawl/supersample.h"
#include "crawl/view.h"
#include "crawl/visible_rows.h"
#include "crawl/window.h"

namespace {

// The off-screen frame drawn into; remade when the size changes.
struct Target {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    int width = 0;
    int height = 0;
};
Target target;

std::string hex(unsigned int code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

// Throws when the graphics library has recorded an error since the last look.
void checkErrors(const char* doing) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLubyte* text = gluErrorString(error);
    throw CaptureError(std::string("cannot draw the frame: ") + doing + " failed with GL error " + hex(error) +
                       (text != nullptr ? std::string(" (") + reinterpret_cast<const char*>(text) + ")" : ""));
}

// The frame's size is set whenever it changes, and checked then.
void bindTarget(int width, int height) {
    if (target.framebuffer == 0) {
        glGenFramebuffers(1, &target.framebuffer);
        glGenRenderbuffers(1, &target.colour);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (target.width == width && target.height == height) return;
    target.width = 0;  // until the new size is known to be good
    target.height = 0;
    GLint largest = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width > largest || height > largest || width > viewport[0] || height > viewport[1])
        throw CaptureError("cannot draw a frame of " + size + " pixels: the graphics library draws at most " +
                           std::to_string(std::min(largest, viewport[0])) + "x" +
                           std::to_string(std::min(largest, viewport[1])));
    glBindRenderbuffer(GL_RENDERBUFFER, target.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.colour);
    checkErrors(("making a frame of " + size + " pixels").c_str());
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw CaptureError("cannot draw a frame of " + size + " pixels: the framebuffer is incomplete (status " +
                           hex(status) + ")");
    target.width = width;
    target.height = height;
}

// Output rows read back and packed at a time: the read-back buffer stays a
// band, however large the frame is drawn (a supersampled 4K frame would
// need 133 MB at once).
constexpr int kBandRows = 64;

// A band of the read-back, bottom-up RGBA, as top-down RGB from output row
// `top` on: each n x n block averaged.
void packBand(const std::vector<unsigned char>& bottomUp, int n, int top, int rows, RgbFrame& frame) {
    const std::size_t width = static_cast<std::size_t>(frame.width);
    const std::size_t height = static_cast<std::size_t>(rows);
    const std::size_t big = width * static_cast<std::size_t>(n);  // pixels a row read back
    std::vector<unsigned> sums(width * 3);
    for (std::size_t y = 0; y < height; ++y) {
        unsigned char* to = &frame.rgb[(static_cast<std::size_t>(top) + y) * width * 3];
        if (n == 1) {
            const unsigned char* from = &bottomUp[(height - 1 - y) * width * 4];
            for (std::size_t x = 0; x < width; ++x, from += 4, to += 3) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
            continue;
        }
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < n; ++dy) {
            const std::size_t row = (height - 1 - y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(dy);
            const unsigned char* from = &bottomUp[row * big * 4];
            for (std::size_t x = 0; x < big; ++x, from += 4) {
                unsigned* sum = &sums[x / static_cast<std::size_t>(n) * 3];
                sum[0] += from[0];
                sum[1] += from[1];
                sum[2] += from[2];
            }
        }
        for (std::size_t k = 0; k < width * 3; ++k) to[k] = blockMean(sums[k], n);
    }
}

// Reads the drawn frame back, band by band, into `frame`.
void readFrame(int n, RgbFrame& frame) {
    // Read as RGBA, the renderbuffer's own layout: Mesa copies that straight
    // out, while RGB takes a converting path several times slower. Kept
    // between calls, so a run of frames does not map fresh pages each time.
    static std::vector<unsigned char> bottomUp;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    for (int top = 0; top < frame.height; top += kBandRows) {
        const int rows = std::min(kBandRows, frame.height - top);
        bottomUp.resize(static_cast<std::size_t>(frame.width * n) * static_cast<std::size_t>(rows * n) * 4);
        // GL counts rows from the bottom.
        glReadPixels(0, (frame.height - top - rows) * n, frame.width * n, rows * n, GL_RGBA, GL_UNSIGNED_BYTE,
                     bottomUp.data());
        packBand(bottomUp, n, top, rows, frame);
    }
}

}  // namespace

void openCrawlWindow(const char* name, int width, int height) {
    static bool open = false;  // glutInit may run once only
    if (open) return;
    open = true;
    startCrawlWindow(name, name, width, height);
}

void targetCrawlFrame(int width, int height) {
    bindTarget(width, height);
    reshapeView(width, height);
}

namespace {

// The frame of any table: `Table` a CaptionTable or a LetterTable.
template <typename Table>
RgbFrame captureTable(const Table& table, const CrawlState& state, int width, int height, Strokes strokes,
                      CaptureRows rows) {
    const int n = strokes.supersample;
    targetCrawlFrame(width * n, height * n);
    GLfloat windowWidth = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &windowWidth);
    const GLfloat lineWidth = strokes.width * static_cast<GLfloat>(n);
    if (lineWidth != windowWidth) glLineWidth(lineWidth);
    RowSpan span = allRows(table);
    if (rows == CaptureRows::mayLight)
        span = rowsThatMayLight(table.lineCount, state.position, strokeReach(static_cast<double>(lineWidth), height * n));
    renderCrawl(table, state, span);
    if (lineWidth != windowWidth) glLineWidth(windowWidth);
    checkErrors("drawing");
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    RgbFrame frame{width, height, std::vector<unsigned char>(pixels * 3)};
    readFrame(n, frame);
    checkErrors("reading the frame back");
    return frame;
}

Strokes windowStrokes(int supersample) {
    GLfloat windowWidth = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &windowWidth);
    return Strokes{windowWidth, supersample};
}

}  // namespace

RgbFrame captureCrawlFrame(const CaptionTable& table, const CrawlState& state, int width, int height,
                           Strokes strokes, CaptureRows rows) {
    return captureTable(table, state, width, height, strokes, rows);
}

RgbFrame captureCrawlFrame(const CaptionTable& table, const CrawlState& state, int width, int height,
                           int supersample, CaptureRows rows) {
    return captureTable(table, state, width, height, windowStrokes(supersample), rows);
}

RgbFrame captureCrawlFrame(const LetterTable& table, const CrawlState& state, int width, int height,
                           Strokes strokes, CaptureRows rows) {
    return captureTable(table, state, width, height, strokes, rows);
}

RgbFrame captureCrawlFrame(const LetterTable& table, const CrawlState& state, int width, int height,
                           int supersample, CaptureRows rows) {
    return captureTable(table, state, width, height, windowStrokes(supersample), rows);
}
