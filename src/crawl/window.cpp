#include "crawl/window.h"

#include <GL/freeglut.h>

#include <string>

#include "crawl/view.h"

// On Windows the toolkit's header turns glutInit and glutCreateWindow below
// into __glutInitWithExit(..., exit) and __glutCreateWindowWithExit(title,
// exit): closing the window then ends the process through the exit of this
// program's own C runtime (not that of a freeglut DLL), so exit processing
// runs and standard output is flushed as on Linux.
#if defined(_WIN32) && defined(GLUT_DISABLE_ATEXIT_HACK)
#error "the window must be created through __glutCreateWindowWithExit with exit"
#endif

int startCrawlWindow(const char* name, const char* title, int width, int height) {
    static std::string programName;  // the toolkit may keep argv[0]
    programName = name;
    char* toolkitArgs[] = {programName.data(), nullptr};
    int toolkitArgCount = 1;
    glutInit(&toolkitArgCount, toolkitArgs);

    glutInitDisplayMode(kCrawlDisplayMode);
    glutInitWindowSize(width, height);
    const int window = glutCreateWindow(title);
    if (window != 0) setUpCrawlGraphics();
    return window;
}
