// The crawl's own glyphs as the build writes them out (letters/letters.txt
// through letters/make_letters.py): plain data, read by letter_font.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

struct LetterPoint {
    float x, y;  // font units: x from the letter's start, y up from the baseline
};

struct LetterStrip {
    std::uint32_t first, count;  // points of one line strip, in LetterTable::points
};

// One letter. A letter drawn on an ASCII letter (`base` 0 to 127) has that
// letter's strokes as the toolkit's Roman font holds them, less the strips
// set in `drop`, and strips of its own written in the Hershey frame of that
// letter: the drawing moves them right by the distance from the base's
// Hershey box (hersheyLeft) to the toolkit's copy of it, and `advance` is
// added to the base's own. A letter with `base` -1 is all its own strips,
// and `advance` is its advance.
struct LetterEntry {
    std::int32_t code;
    std::int16_t base;
    std::uint32_t drop;
    float advance;
    float hersheyLeft, hersheyWidth, hersheyBottom, hersheyTop;  // the base's box
    std::uint32_t firstStrip, stripCount;
};

// A letter drawn as another one by design (a Cyrillic 'а' as the Latin
// 'a', the Latin-shaped Greek capitals, the Cyrillic 'Ё' as 'Ë').
struct LetterSame {
    std::int32_t code, as;
};

struct LetterTable {
    const LetterEntry* entries;  // by code, ascending
    std::size_t entryCount;
    const LetterStrip* strips;
    const LetterPoint* points;
    const LetterSame* same;
    std::size_t sameCount;
    float hersheyUnit;  // font units to one unit of the Hershey fonts' grid
};

extern const LetterTable kLetterTable;
