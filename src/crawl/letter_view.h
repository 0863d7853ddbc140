// The crawl drawn from a letter table (captions/letters.h): the drawing of
// crawl/view.h with the crawl's letters (crawl/letter_font.h) for the
// toolkit's bytes. A table made by lettersFromBytes draws the desktop
// program's pictures exactly. Needs a current GL context to draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "captions/letters.h"
#include "crawl/clock.h"
#include "crawl/scene.h"
#include "crawl/visible_rows.h"

// Every row of `table`.
RowSpan allRows(const LetterTable& table);

// renderCrawl for a letter table: cleared, the camera, and rows `rows`.
void renderCrawl(const LetterTable& table, const CrawlState& state, RowSpan rows);

// drawCrawlRows for a letter table: the plane at state.position and rows
// `rows` on it, each centred by its count of letters, kCharOffset each.
void drawCrawlRows(const LetterTable& table, const CrawlState& state, RowSpan rows);

// The rows whose letters draw strokes (letterDrawsStrokes), for the end rules.
StrokeRows strokeRowsOf(const LetterTable& table);

// The letters of `table` the crawl has no glyph for, each once, in order.
std::vector<std::int32_t> uncoveredLetters(const LetterTable& table);

// "not in the crawl's letters: 漢 字 🙂", or "" when every letter is covered.
std::string uncoveredNote(const LetterTable& table);

// That note on standard error in the name of `program`, when there is one.
void warnIfUncovered(const char* program, const LetterTable& table);
