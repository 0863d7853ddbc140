// The crawl's letters: the toolkit's Roman stroke font for ASCII, and
// glyphs of the same design for the letters beyond it.
//
// A letter is a code: 0 to 127 is an ASCII byte, drawn by the toolkit's
// font exactly as the desktop program draws it; 128 and up is a Unicode
// scalar value; a negative code is a byte that was not part of a UTF-8
// letter, as the desktop hands such a byte to the font (a signed char
// widened: -128 to -1), so it draws and moves on as it does there.
#pragma once

#include <cstdint>

// Whether the crawl has a glyph for `code`: every ASCII code, every
// negative one (the toolkit's own answer for a byte), and the letters of
// the crawl's own font. A letter it has none for is named to the user.
bool letterCovered(std::int32_t code);

// Whether `code` draws strokes: what byteDrawsStrokes says of a byte, for
// every code.
bool letterDrawsStrokes(std::int32_t code);

// Draws `code` at the current origin, in the current colour, and moves the
// origin right by its advance, as glutStrokeCharacter does with the Roman
// font. Codes up to 127 and negative ones are handed to the toolkit's font
// unchanged. A letter without a glyph draws nothing and moves on by the
// place each letter is counted for in a row (twice kCharOffset). Needs a
// current GL context.
void strokeLetter(std::int32_t code);
