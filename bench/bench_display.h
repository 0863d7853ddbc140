// The X display the benchmarks that draw or start the program need: the one
// $DISPLAY names (scripts/with-xvfb.sh gives each run a private Xvfb).
#pragma once

#include <X11/Xlib.h>

// A connection to the display, or nullptr after saying on stderr that the
// benchmark program `name` needs one.
Display* openBenchDisplay(const char* name);

// The crawl's window, titled `name`, opened as the program opens its own
// (openCrawlWindow), with its context current; false, after saying so, when
// there is no display.
bool openBenchWindow(const char* name, int width, int height);
