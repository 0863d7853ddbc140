#include "crawl/window.h"

#include <GL/freeglut.h>

#include <cstdio>

#include "crawl/view.h"

// On Windows the toolkit's header turns glutInit and glutCreateWindow below
// into __glutInitWithExit(..., exit) and __glutCreateWindowWithExit(title,
// exit): closing the window then ends the process through the exit of this
// program's own C runtime (not that of a freeglut DLL), so exit processing
// runs and standard output is flushed as on Linux.
#if defined(_WIN32) && defined(GLUT_DISABLE_ATEXIT_HACK)
#error "the window must be created through __glutCreateWindowWithExit with exit"
#endif

int startCrawlWindow(const char* name, const char* title, int width, int height, unsigned int displayMode) {
    // Static storage, as the toolkit may keep argv[0]; a plain array, so that
    // nothing of the program's own is destroyed at exit.
    static char programName[64];
    std::snprintf(programName, sizeof programName, "%s", name);
    char* toolkitArgs[] = {programName, nullptr};
    int toolkitArgCount = 1;
    glutInit(&toolkitArgCount, toolkitArgs);

    glutInitDisplayMode(displayMode);
    glutInitWindowSize(width, height);
    const int window = glutCreateWindow(title);
    if (window != 0) setUpCrawlGraphics();
    return window;
}
