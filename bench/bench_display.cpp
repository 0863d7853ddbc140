#include "bench_display.h"

#include <cstdio>

#include "crawl/capture.h"

Display* openBenchDisplay(const char* name) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) std::fprintf(stderr, "%s: cannot open the display; run it under scripts/with-xvfb.sh\n", name);
    return dpy;
}

bool openBenchWindow(const char* name, int width, int height) {
    // Held open until the toolkit has its own connection: an X server that
    // resets when its last client leaves fails a connection made meanwhile.
    Display* probe = openBenchDisplay(name);
    if (!probe) return false;
    openCrawlWindow(name, width, height);
    XCloseDisplay(probe);
    return true;
}
