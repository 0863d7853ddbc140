// Frames of the crawl drawn away from the page's canvas, at any tick and
// size, for a video made in the page: the same drawing as the canvas's,
// into a framebuffer of the program's own, read back as RGBA.
//
// The page's script calls them (exported to JavaScript):
//   void tolvarenVideoText(const unsigned char* bytes, double size, int read)
// reads the video's own copy of the text, `size` bytes at `bytes`, into
// the video's table with the program's loader, as it reads a caption file;
// `read` 0: no text could be read, an empty table. The page's own text and
// crawl are not touched, so a text loaded into the page while a video is
// made changes nothing in the video.
//   int tolvarenRenderAt(double ticks, int width, int height, int transparent,
//                        int lineWidth, int supersample, double part)
// draws the crawl after `ticks` ticks (a whole number, from 0), `part` of
// the way to the next tick ([0, 1), as the recorder draws a frame between
// two ticks: crawl/clock.h's crawlStateToward), at width x
// height, its strokes `lineWidth` pixels wide (0: the size's own, crawl/
// stroke_width.h), drawn `supersample` (1 to 4) times as large and averaged
// down as the recorder's --supersample, and returns the address of
// width * height * 4 bytes, rows from the top, valid until the next call;
// 0 when it cannot (a size beyond the graphics' limits, no memory, a tick
// that is no whole number). Transparent: the recorder's --transparent
// pixels, yellow of alpha c (on (0,0,0,0) when not supersampled); else as
// the canvas shows it, alpha 255. The frame is of the video's table at the video's
// own crawl state; the canvas and its view are as they were after the
// call, and the page's text and crawl are not touched.
#pragma once

#include "captions/letters.h"

// How the page reads its texts: as UTF-8 letters, or (?letters=bytes) as
// the desktop program reads them, byte by byte. Set once at the start.
extern bool webReadsBytes;

// Reads the named file into `table` as the page reads its texts; false
// when it cannot be opened.
bool readPageText(const char* fileName, LetterTable& table);

extern "C" void tolvarenVideoText(const unsigned char* bytes, double size, int read);
extern "C" int tolvarenRenderAt(double ticks, int width, int height, int transparent, int lineWidth,
                                int supersample, double part);
