#include "web/offscreen.h"

#include <GL/freeglut.h>
#include <GLES2/gl2.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "captions/captions.h"
#include "captions/letters.h"
#include "crawl/clock.h"
#include "crawl/letter_view.h"
#include "crawl/stroke_width.h"
#include "crawl/supersample.h"
#include "crawl/view.h"
#include "record/options.h"
#include "web/fixed_function.h"

namespace {

constexpr double kLargestTick = 9007199254740992.0;  // 2^53: every whole number below is exact in a double

// The video's own copy of the text, read when a video starts.
LetterTable videoTable;

// The export's own clock: a video asks for ticks in order, so each frame is
// a few steps on from the one before rather than a run from the start.
struct ExportClock {
    bool started = false;
    std::uint64_t ticks = 0;
    CrawlState state{};
} clock;

// The framebuffer the frames are drawn into (a texture: WebGL 1 has no RGBA8
// renderbuffer), remade when the size changes, and the pixels read back:
// the frame's, averaged down when it is drawn larger.
struct Target {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    int width = 0;   // drawn
    int height = 0;
    unsigned char* pixels = nullptr;  // the frame's, width * height * 4 of the frame
    std::size_t size = 0;             // bytes at `pixels`
} target;

// Output rows read back and averaged at a time, when supersampled: the
// read-back stays a band, however large the frame is drawn.
constexpr int kBandRows = 64;

// The GL state of the page's canvas that drawing a frame here changes.
struct CanvasState {
    GLint framebuffer;
    GLint texture;
    GLint viewport[4];
    float lineWidth;
    web::AlphaMode alpha;
};

CanvasState saveCanvas() {
    CanvasState s;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    s.lineWidth = web::lineWidth();
    s.alpha = web::alphaMode();
    return s;
}

void restoreCanvas(const CanvasState& s) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(s.framebuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.texture));
    reshapeView(s.viewport[2], s.viewport[3]);  // the canvas's size: its viewport and projection
    glLineWidth(s.lineWidth);
    web::setAlphaMode(s.alpha);
}

// The state after `ticks` ticks: stepped on from the last frame's when it
// is later by less than a cycle, else from the start.
CrawlState stateAt(std::uint64_t ticks) {
    if (!clock.started || ticks < clock.ticks || ticks - clock.ticks >= kCycleTicks) {
        clock.state = crawlStateAfter(ticks);
    } else {
        for (std::uint64_t t = clock.ticks; t < ticks; ++t) advanceCrawl(clock.state);
    }
    clock.started = true;
    clock.ticks = ticks;
    return clock.state;
}

bool sizeFits(int width, int height) {
    GLint largestTexture = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return width >= 1 && height >= 1 && width <= largestTexture && height <= largestTexture &&
           width <= viewport[0] && height <= viewport[1];
}

// Room for a frame of `bytes` at target.pixels; false when there is no memory.
bool framePixels(std::size_t bytes) {
    if (bytes == target.size) return true;
    std::free(target.pixels);
    target.size = 0;
    target.pixels = static_cast<unsigned char*>(std::malloc(bytes));
    if (target.pixels == nullptr) return false;
    target.size = bytes;
    return true;
}

// Binds the target at width x height (the frame drawn), making it when the
// size is new; false when the graphics cannot have it.
bool bindTarget(int width, int height) {
    if (target.framebuffer == 0) {
        glGenFramebuffers(1, &target.framebuffer);
        glGenTextures(1, &target.texture);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (width == target.width && height == target.height) return true;
    target.width = 0;  // until the new size is known to be good
    target.height = 0;
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);  // no mipmaps: complete as it is
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    if (glGetError() != GL_NO_ERROR || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    target.width = width;
    target.height = height;
    return true;
}

// GL reads rows from the bottom up; the picture is wanted from the top.
void readPixels() {
    const std::size_t stride = static_cast<std::size_t>(target.width) * 4;
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, target.pixels);
    for (int top = 0, bottom = target.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(target.pixels + stride * top, target.pixels + stride * (top + 1),
                         target.pixels + stride * bottom);
}

// The frame drawn n times as large (opaque), read back a band at a time and
// each n x n block averaged into the frame's pixel, as the recorder
// averages its own; transparent: the recorder's overlay of it, the crawl's
// yellow with the averaged brightness as alpha.
void readAveraged(int n, bool transparent) {
    const int width = target.width / n;
    const int height = target.height / n;
    const std::size_t big = static_cast<std::size_t>(target.width) * 4;  // bytes a drawn row
    static std::vector<unsigned char> band;
    std::vector<unsigned> sums(static_cast<std::size_t>(width) * 3);
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        band.resize(big * static_cast<std::size_t>(rows * n));
        glReadPixels(0, (height - top - rows) * n, target.width, rows * n, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
        for (int y = 0; y < rows; ++y) {
            std::fill(sums.begin(), sums.end(), 0u);
            for (int dy = 0; dy < n; ++dy) {
                const unsigned char* from = &band[big * static_cast<std::size_t>((rows - 1 - y) * n + dy)];
                for (int x = 0; x < width * n; ++x, from += 4) {
                    unsigned* sum = &sums[static_cast<std::size_t>(x / n) * 3];
                    sum[0] += from[0];
                    sum[1] += from[1];
                    sum[2] += from[2];
                }
            }
            unsigned char* to = target.pixels + static_cast<std::size_t>(top + y) * width * 4;
            for (int x = 0; x < width; ++x, to += 4) {
                const unsigned* sum = &sums[static_cast<std::size_t>(x) * 3];
                const unsigned char r = blockMean(sum[0], n);
                to[0] = transparent ? 255 : r;
                to[1] = transparent ? 255 : blockMean(sum[1], n);
                to[2] = transparent ? 0 : blockMean(sum[2], n);
                to[3] = transparent ? r : 255;
            }
        }
    }
}

bool wholeTick(double ticks) { return ticks >= 0 && ticks < kLargestTick && std::floor(ticks) == ticks; }

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tolvarenVideoText(const unsigned char* bytes, double size, int read) {
    videoTable = LetterTable{};
    if (read == 0) return;
    const std::size_t n = static_cast<std::size_t>(size);
    if (webReadsBytes) {
        static CaptionTable byteTable;
        CaptionReader reader;
        beginCaptions(reader, byteTable);
        feedCaptions(reader, byteTable, bytes, n);
        endCaptions(reader, byteTable);
        lettersFromBytes(byteTable, videoTable);
        return;
    }
    LetterReader reader;
    beginLetters(reader, videoTable);
    feedLetters(reader, videoTable, bytes, n);
    endLetters(reader, videoTable);
}

extern "C" EMSCRIPTEN_KEEPALIVE int tolvarenRenderAt(double ticks, int width, int height, int transparent,
                                                     int lineWidth, int supersample, double part) {
    const int n = supersample;
    if (!wholeTick(ticks) || !(part >= 0 && part < 1) || n < 1 || n > kMaxSupersample || lineWidth < 0 || width < 1 || height < 1 ||
        !sizeFits(width * n, height * n))
        return 0;
    const int strokes = lineWidth > 0 ? lineWidth : frameStrokeWidth(width, height);
    const CanvasState canvas = saveCanvas();
    const bool drawn = framePixels(static_cast<std::size_t>(width) * height * 4) && bindTarget(width * n, height * n);
    if (drawn) {
        glLineWidth(static_cast<float>(strokes * n));
        // Supersampled frames are drawn opaque, and their overlay made of the average.
        const bool straight = transparent != 0 && n == 1;
        web::setAlphaMode(straight ? web::AlphaMode::kStraight : web::AlphaMode::kOpaque);
        reshapeView(width * n, height * n);
        renderCrawl(videoTable, crawlStateToward(stateAt(static_cast<std::uint64_t>(ticks)), part), allRows(videoTable));
        glutSwapBuffers();  // the frame's strokes drawn into the target: the page's canvas shows nothing of it
        if (n == 1) readPixels();
        else readAveraged(n, transparent != 0);
    }
    restoreCanvas(canvas);
    return drawn ? static_cast<int>(reinterpret_cast<std::uintptr_t>(target.pixels)) : 0;
}
