// The program's start: the file it reads, and its window and how that opens
// (the toolkit set up with the program's name alone, the window created with
// the crawl's display mode, the crawl's fixed GL state). The desktop
// program, the page and the crawl drawn outside the program (capture.h) all
// open their window here.
#pragma once

#include "crawl/view.h"

constexpr const char* kCaptionFile = "captions.txt";    // read from the working directory
constexpr const char* kProgramName = "tolvaren-scroller";  // the name in the toolkit's messages
constexpr const char* kWindowTitle = "Tolvaren scroller";
constexpr int kWindowWidth = 800;   // pixels (on a page, CSS pixels), at first
constexpr int kWindowHeight = 400;  // pixels, at first

// Sets up the toolkit with `name` as the program's name and no other
// argument (no command-line option reaches it), then opens a window of
// width x height titled `title` with `displayMode` and sets up the
// crawl's GL state in its context, which is the current one afterwards.
// Returns the toolkit's window identifier, 0 when it could make no window
// (a browser without WebGL), the GL state then left alone. Once a process:
// the toolkit cannot be set up twice.
// `displayMode` is the crawl's own unless a caller needs more of the window
// (the page's overlay: an alpha channel).
int startCrawlWindow(const char* name = kProgramName, const char* title = kWindowTitle, int width = kWindowWidth,
                     int height = kWindowHeight, unsigned int displayMode = kCrawlDisplayMode);
