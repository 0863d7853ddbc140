// The Roman stroke font's glyphs, as the toolkit's own font data has them:
// which bytes of a row draw anything at all.
//
// Read from the font the program draws with (freeglut's Roman stroke data,
// in the toolkit's library on the desktop and compiled from freeglut's
// source for the browser), so that what is reckoned here cannot drift from
// what is drawn. Plain data, no GL call: needs no window or context.
#pragma once

// Whether the byte draws strokes when the crawl hands it to the font (as a
// signed char widened, see view.cpp): its code has a glyph with a line in
// it. Spaces, control bytes and the bytes from 0x80 on draw nothing.
bool byteDrawsStrokes(unsigned char byte);

// Whether any byte of the zero-terminated row (at most kMaxCaptionChars
// bytes) draws strokes.
bool rowDrawsStrokes(const unsigned char* row);

// How high the font's capitals stand above the baseline, font units: the
// top of its 'H' (100 in the Roman stroke font).
double capitalHeight();
