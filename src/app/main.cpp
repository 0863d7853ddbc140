// Tolvaren scroller: the lines of captions.txt as a perspective text crawl.
//
// main is wiring only: load the captions (or end with the open-failure
// message, before any window exists), open the window, hand the crawl's
// callbacks to the toolkit and run its loop. Closing the window ends the
// process through exit, from inside the loop.
#include <GL/freeglut.h>

#include "captions/captions.h"
#include "crawl/view.h"

namespace {

constexpr const char* kCaptionFile = "captions.txt";  // read from the working directory
constexpr const char* kWindowTitle = "Tolvaren scroller";
constexpr unsigned int kDisplayMode = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
constexpr int kWindowWidth = 800;   // pixels, at first
constexpr int kWindowHeight = 400;  // pixels, at first

static_assert(kDisplayMode == 18, "RGB, double-buffered, with a depth buffer, nothing else");

}  // namespace

int main() {
    loadCaptions(kCaptionFile);

    // The toolkit sees only our name: no command-line option reaches it.
    char programName[] = "tolvaren-scroller";  // the name in the toolkit's messages
    char* toolkitArgs[] = {programName, nullptr};
    int toolkitArgCount = 1;
    glutInit(&toolkitArgCount, toolkitArgs);

    glutInitDisplayMode(kDisplayMode);
    glutInitWindowSize(kWindowWidth, kWindowHeight);
    glutCreateWindow(kWindowTitle);
    setUpCrawlGraphics();
    glutDisplayFunc(displayFrame);
    glutReshapeFunc(reshapeView);
    glutIdleFunc(idleStep);
    glutMainLoop();
    return 0;
}
