// Frames of the crawl drawn away from the page's canvas, at any tick and
// size, for a video made in the page: the same drawing as the canvas's,
// into a framebuffer of the program's own, read back as RGBA.
//
// The page's script calls it (exported to JavaScript):
//   int tolvarenRenderAt(double ticks, int width, int height, int transparent)
// draws the crawl after `ticks` ticks (a whole number, from 0) at width x
// height, strokes as wide in proportion as 3 pixels are in 800, and returns
// the address of width * height * 4 bytes, rows from the top, valid until
// the next call; 0 when it cannot (a size beyond the graphics' limits, no
// memory, a tick that is no whole number). Transparent: the recorder's
// --transparent pixels, yellow of alpha c on (0,0,0,0); else as the canvas
// shows it, alpha 255. The frame is of the loaded text (captionTable) at
// the export's own crawl state; the canvas and its view are as they were
// after the call, and the page's crawl is not touched.
#pragma once

extern "C" int tolvarenRenderAt(double ticks, int width, int height, int transparent);
