/*
 * Answers from the font's own data whether a byte or a row puts a line on the screen, and how tall
 * a capital is. The row test runs the byte test up to the first hit, and the byte test looks for
 * one strip long enough to draw.
 */
#include "crawl/glyphs.h"

#include <algorithm>

#include "captions/captions.h"
#include "freeglut/fg_internal.h"

namespace {

// A strip of one vertex draws nothing: a line needs two.
bool drawsLines(const SFG_StrokeChar& glyph) {
    for (int i = 0; i < glyph.Number; ++i)
        if (glyph.Strips[i].Number >= 2) return true;
    return false;
}

}  // namespace

bool byteDrawsStrokes(unsigned char byte) {
    const int code = static_cast<signed char>(byte);  // as the crawl passes it to the font
    // 0xE9 arrives here as -23, so negative codes have to be ruled out before the code indexes
    // Characters.
    if (code < 0 || code >= fgStrokeRoman.Quantity) return false;
    const SFG_StrokeChar* glyph = fgStrokeRoman.Characters[code];
    return glyph != nullptr && drawsLines(*glyph);
}

bool rowDrawsStrokes(const unsigned char* row) {
    for (int j = 0; j < kMaxCaptionChars && row[j] != 0; ++j)
        if (byteDrawsStrokes(row[j])) return true;
    return false;
}

double capitalHeight() {
    const SFG_StrokeChar& glyph = *fgStrokeRoman.Characters[static_cast<int>('H')];
    double top = 0.0;
    for (int i = 0; i < glyph.Number; ++i)
        for (int j = 0; j < glyph.Strips[i].Number; ++j)
            top = std::max(top, static_cast<double>(glyph.Strips[i].Vertices[j].Y));
    return top;
}
