#include "web/offscreen.h"

#include <GL/freeglut.h>
#include <GLES2/gl2.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "captions/captions.h"
#include "crawl/clock.h"
#include "crawl/view.h"
#include "web/fixed_function.h"

namespace {

constexpr double kStrokeWidthBase = 800.0;  // frame width at which strokes are the canvas's 3 pixels
constexpr double kLargestTick = 9007199254740992.0;  // 2^53: every whole number below is exact in a double

// The video's own copy of the text, read when a video starts.
CaptionTable videoTable;

// The export's own clock: a video asks for ticks in order, so each frame is
// a few steps on from the one before rather than a run from the start.
struct ExportClock {
    bool started = false;
    std::uint64_t ticks = 0;
    CrawlState state{};
} clock;

// The framebuffer the frames are drawn into (a texture: WebGL 1 has no RGBA8
// renderbuffer), remade when the size changes, and the pixels read back.
struct Target {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr;  // width * height * 4
} target;

// The GL state of the page's canvas that drawing a frame here changes.
struct CanvasState {
    GLint framebuffer;
    GLint texture;
    GLint viewport[4];
    float pixelScale;
    web::AlphaMode alpha;
};

CanvasState saveCanvas() {
    CanvasState s;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    s.pixelScale = web::pixelScale();
    s.alpha = web::alphaMode();
    return s;
}

void restoreCanvas(const CanvasState& s) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(s.framebuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.texture));
    reshapeView(s.viewport[2], s.viewport[3]);  // the canvas's size: its viewport and projection
    web::setPixelScale(s.pixelScale);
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

// Binds the target at width x height, making it when the size is new;
// false when the graphics or the memory cannot have it.
bool bindTarget(int width, int height) {
    if (target.framebuffer == 0) {
        glGenFramebuffers(1, &target.framebuffer);
        glGenTextures(1, &target.texture);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (width == target.width && height == target.height) return true;
    target.width = 0;  // until the new size is known to be good
    target.height = 0;
    std::free(target.pixels);
    target.pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * height * 4));
    if (target.pixels == nullptr) return false;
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

bool wholeTick(double ticks) { return ticks >= 0 && ticks < kLargestTick && std::floor(ticks) == ticks; }

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tolvarenVideoText(const unsigned char* bytes, double size, int read) {
    videoTable = CaptionTable{};
    if (read == 0) return;
    CaptionReader reader;
    beginCaptions(reader, videoTable);
    feedCaptions(reader, videoTable, bytes, static_cast<std::size_t>(size));
    endCaptions(reader, videoTable);
}

extern "C" EMSCRIPTEN_KEEPALIVE int tolvarenRenderAt(double ticks, int width, int height, int transparent) {
    if (!wholeTick(ticks) || !sizeFits(width, height)) return 0;
    const CanvasState canvas = saveCanvas();
    const bool drawn = bindTarget(width, height);
    if (drawn) {
        web::setPixelScale(static_cast<float>(width / kStrokeWidthBase));
        web::setAlphaMode(transparent != 0 ? web::AlphaMode::kStraight : web::AlphaMode::kOpaque);
        reshapeView(width, height);
        renderCrawl(videoTable, stateAt(static_cast<std::uint64_t>(ticks)), allRows(videoTable));
        glutSwapBuffers();  // the frame's strokes drawn into the target: the page's canvas shows nothing of it
        readPixels();
    }
    restoreCanvas(canvas);
    return drawn ? static_cast<int>(reinterpret_cast<std::uintptr_t>(target.pixels)) : 0;
}
