// Test support: the crawl's own drawing code in a window of this process,
// its frames read back from the back buffer before any swap.
#pragma once

#include <string>
#include <vector>

#include "x_session.h"

// Opens a GLUT window of the given size on $DISPLAY with the program's
// display mode and GL state, before any frame. Later calls do nothing.
void openCrawlWindow(int width, int height);

// Fills captionTable through the loader from `rows`, joined by LF with no
// line end after the last, so the table holds exactly these rows.
void setCaptionRows(const std::vector<std::string>& rows);

// Reshapes the view to width x height (at most the window's size), draws
// one frame at crawlState and reads it back.
xsession::Image drawCrawlFrame(int width, int height);

// Draws a frame as drawCrawlFrame does and counts the samples that its
// drawing wrote (an occlusion query; the clear is not counted). Reads no
// pixels back, so it is quick, for sweeps over many positions.
long drawnSamples(int width, int height);
