// The crawl's view and drawing, and the toolkit callbacks that run it.
//
// Everything here needs a current GL context. The drawing takes what it
// draws (a caption table, a crawl state, the rows) and changes none of it:
// the desktop's callbacks hand it the program's captionTable and crawlState,
// and every other renderer (the page, its videos, the recorder, the
// snapshot tool) its own. idleStep alone moves the program's crawl.
#pragma once

#include <GL/freeglut.h>

#include "captions/captions.h"
#include "crawl/clock.h"
#include "crawl/scene.h"

// The crawl's window: RGB, double-buffered, with a depth buffer, and nothing
// else.
constexpr unsigned int kCrawlDisplayMode = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;

// The GL state that holds for the whole run: opaque black clear colour and
// 3-pixel lines. Called once, with the window's context current.
void setUpCrawlGraphics();

// Idle callback: one tick of the clock and one redisplay request.
void idleStep();

// Reshape callback: the whole window as viewport and the crawl's fixed,
// square perspective, leaving the matrix mode at model-view.
void reshapeView(int width, int height);

// Display callback: renderFrame, then swap the buffers.
void displayFrame();

// Draws the program's frame into the back buffer without showing it: clear,
// camera, drawCrawl. Needs reshapeView to have run.
void renderFrame();

// Draws the caption rows of captionTable on the tilted plane at
// crawlState.position. Leaves the plane's three transforms on the
// model-view matrix.
void drawCrawl();

// The start of every frame: cleared, and the camera set.
void beginCrawlFrame();

// The tilted plane at `position`: its three transforms on the model-view
// matrix, after which row i's baseline is at y = -kRowPitch * i.
void placeCrawlPlane(float position);

// Every row of `table`.
RowSpan allRows(const CaptionTable& table);

// renderFrame for any crawl: rows `rows` of `table` at `state`, the same
// calls as renderFrame makes for the program's own. For rows that light no
// pixel left out, see crawl/visible_rows.h.
void renderCrawl(const CaptionTable& table, const CrawlState& state, RowSpan rows);

// drawCrawl for any crawl: the plane at state.position and rows `rows` of
// `table` on it, each drawn as drawCrawl draws it.
void drawCrawlRows(const CaptionTable& table, const CrawlState& state, RowSpan rows);
