/*
 * Draws crawl frames inside the test process with the program's own view code, and returns either
 * a count of samples or the picture. openCrawlWindow has to come first, because the drawing
 * functions need the GL context it creates. setCaptionRows refills the shared captionTable through
 * the program's own caption reader.
 */
#include "crawl_frame.h"

#define GL_GLEXT_PROTOTYPES  // glBeginQuery and friends, GL 1.5
#include <GL/freeglut.h>
#include <GL/glext.h>

#include "captions/captions.h"
#include "crawl/view.h"

void openCrawlWindow(int width, int height) {
    static bool open = false;  // the toolkit can be set up once only
    // Later calls keep the first window, whatever size they ask for.
    if (open) return;
    open = true;
    char name[] = "crawl-frames";
    char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow(name);
    setUpCrawlGraphics();
}

void setCaptionRows(const std::vector<std::string>& rows) {
    std::string bytes;
    for (std::size_t i = 0; i < rows.size(); ++i) bytes += (i ? "\n" : "") + rows[i];
    CaptionReader reader;
    beginCaptions(reader, captionTable);
    feedCaptions(reader, captionTable, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    endCaptions(reader, captionTable);
}

long drawnSamples(int width, int height) {
    static GLuint query = 0;
    if (query == 0) glGenQueries(1, &query);
    reshapeView(width, height);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    renderFrame();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    // Asking for the result waits until GL has finished counting.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
    return static_cast<long>(samples);
}

xsession::Image drawCrawlFrame(int width, int height) {
    reshapeView(width, height);
    renderFrame();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glReadBuffer(GL_BACK);
    // Rows are padded to 4 bytes by default: a width of 211 would take 636 bytes a row instead of
    // 633 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    xsession::Image image(width, height);
    // GL's rows run from the bottom up.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With a height of 4, y = 0 reads GL's row 3.
            const unsigned char* p = &rgb[(static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
            image.at(x, y) = {p[0], p[1], p[2]};
        }
    return image;
}
