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
