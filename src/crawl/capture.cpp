#include "crawl/capture.h"

#include <string>

#define GL_GLEXT_PROTOTYPES  // framebuffer objects, GL 3.0
#include <GL/freeglut.h>
#include <GL/glext.h>

#include "crawl/view.h"

namespace {

// The off-screen frame drawn into; remade when the size changes.
struct Target {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    int width = 0;
    int height = 0;
};
Target target;

void bindTarget(int width, int height) {
    if (target.framebuffer == 0) {
        glGenFramebuffers(1, &target.framebuffer);
        glGenRenderbuffers(1, &target.colour);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (target.width != width || target.height != height) {
        glBindRenderbuffer(GL_RENDERBUFFER, target.colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.colour);
        target.width = width;
        target.height = height;
    }
}

}  // namespace

void openCrawlWindow(const char* name, int width, int height) {
    static bool open = false;  // glutInit may run once only
    if (open) return;
    open = true;
    static std::string programName = name;  // the toolkit may keep argv[0]
    char* args[] = {programName.data(), nullptr};
    int count = 1;
    glutInit(&count, args);
    glutInitDisplayMode(kCrawlDisplayMode);
    glutInitWindowSize(width, height);
    glutCreateWindow(name);
    setUpCrawlGraphics();
}

void targetCrawlFrame(int width, int height) {
    bindTarget(width, height);
    reshapeView(width, height);
}

RgbFrame captureCrawlFrame(int width, int height) {
    targetCrawlFrame(width, height);
    renderFrame();
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    RgbFrame frame{width, height, std::vector<unsigned char>(pixels * 3)};
    // Read as RGBA, the renderbuffer's own layout: Mesa copies that straight
    // out, while RGB takes a converting path several times slower. Kept
    // between calls, so a run of frames does not map fresh pages each time.
    static std::vector<unsigned char> bottomUp;
    bottomUp.resize(pixels * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL's rows run from the bottom up.
    for (int y = 0; y < height; ++y) {
        const unsigned char* from = &bottomUp[static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4];
        unsigned char* to = &frame.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3];
        for (int x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return frame;
}
