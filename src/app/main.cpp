// Tolvaren scroller: the lines of captions.txt as a perspective text crawl.
//
// main is wiring only: load the captions (or end with the open-failure
// message, before the toolkit is touched and any window exists), open the
// window, hand the crawl's callbacks to the toolkit and run its loop.
// Closing the window ends the process through exit, from inside the loop.
#include <GL/freeglut.h>

#include "captions/captions.h"
#include "crawl/view.h"
#include "crawl/window.h"

int main() {
    loadCaptions(kCaptionFile);
    startCrawlWindow();
    glutDisplayFunc(displayFrame);
    glutReshapeFunc(reshapeView);
    glutIdleFunc(idleStep);
    glutMainLoop();
    return 0;
}
