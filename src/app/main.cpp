// Tolvaren scroller: the lines of captions.txt as a perspective text crawl.
//
// main is wiring only: load the captions (or end with the open-failure
// message, before any window exists), open the window, hand the crawl's
// callbacks to the toolkit and run its loop. Closing the window ends the
// process through exit, from inside the loop.
#include <GL/freeglut.h>

#include "captions/captions.h"
#include "crawl/view.h"

// On Windows the toolkit's header turns glutInit and glutCreateWindow below
// into __glutInitWithExit(..., exit) and __glutCreateWindowWithExit(title,
// exit): closing the window then ends the process through the exit of this
// program's own C runtime (not that of a freeglut DLL), so exit processing
// runs and standard output is flushed as on Linux.
#if defined(_WIN32) && defined(GLUT_DISABLE_ATEXIT_HACK)
#error "the window must be created through __glutCreateWindowWithExit with exit"
#endif

namespace {

constexpr const char* kCaptionFile = "captions.txt";  // read from the working directory
constexpr const char* kWindowTitle = "Tolvaren scroller";
constexpr int kWindowWidth = 800;   // pixels, at first
constexpr int kWindowHeight = 400;  // pixels, at first

}  // namespace

int main() {
    loadCaptions(kCaptionFile);

    // The toolkit sees only our name: no command-line option reaches it.
    char programName[] = "tolvaren-scroller";  // the name in the toolkit's messages
    char* toolkitArgs[] = {programName, nullptr};
    int toolkitArgCount = 1;
    glutInit(&toolkitArgCount, toolkitArgs);

    glutInitDisplayMode(kCrawlDisplayMode);
    glutInitWindowSize(kWindowWidth, kWindowHeight);
    glutCreateWindow(kWindowTitle);
    setUpCrawlGraphics();
    glutDisplayFunc(displayFrame);
    glutReshapeFunc(reshapeView);
    glutIdleFunc(idleStep);
    glutMainLoop();
    return 0;
}
