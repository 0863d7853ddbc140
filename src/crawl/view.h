// The crawl's view and drawing, and the toolkit callbacks that run it.
//
// Everything here needs a current GL context. drawCrawl reads captionTable
// and crawlState and changes neither; idleStep alone moves the crawl.
#pragma once

// The crawl's window: RGB, double-buffered, with a depth buffer, and nothing
// else (GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH).
constexpr unsigned int kCrawlDisplayMode = 18;

// The GL state that holds for the whole run: opaque black clear colour and
// 3-pixel lines. Called once, with the window's context current.
void setUpCrawlGraphics();

// Idle callback: one tick of the clock and one redisplay request.
void idleStep();

// Reshape callback: the whole window as viewport and the crawl's fixed,
// square perspective, leaving the matrix mode at model-view.
void reshapeView(int width, int height);

// Draws one frame into the back buffer without showing it: clear, camera,
// the crawl. Needs reshapeView to have run.
void renderFrame();

// renderFrame with rows [first, end) of the table alone drawn: for callers
// that know the others light no pixel (see crawl/visible_rows.h).
void renderFrameRows(int first, int end);

// Display callback: renderFrame, then swap the buffers.
void displayFrame();

// Draws the caption rows on the tilted plane at crawlState.position. Leaves
// the plane's three transforms on the model-view matrix.
void drawCrawl();

// drawCrawl with rows [first, end) of the table alone; the plane's
// transforms and each row's drawing are the same.
void drawCrawlRows(int first, int end);
