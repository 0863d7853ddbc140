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
#include <vector>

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

// The crawl's own glyphs, for checks and pictures: no GL.

struct LetterVertex {
    float x, y;  // font units, from the letter's start on the baseline
};

// A glyph as strokeLetter draws it: line strips and the advance.
struct LetterShape {
    std::vector<std::vector<LetterVertex>> strips;
    float advance = 0.0f;
};

// The codes above ASCII that the crawl has glyphs for, ascending.
const std::vector<std::int32_t>& letterCodes();

// The glyph of one of letterCodes(), or nullptr for any other code (ASCII
// and bytes are the toolkit's).
const LetterShape* letterShape(std::int32_t code);

// The letter that `code` is drawn as by design (a Cyrillic 'а' as the
// Latin 'a', 'Ё' as 'Ë'), or `code` itself.
std::int32_t letterDrawnAs(std::int32_t code);
