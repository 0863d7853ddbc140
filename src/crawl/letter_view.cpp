/*
 * Draws a table of letter codes as rows on the tilted plane, sharing the frame start and the
 * plane's placement with the byte rows and leaving each glyph to strokeLetter. The remaining
 * functions draw nothing: they pick out the rows that have strokes and turn the letters without a
 * glyph into a warning.
 */
#include "crawl/letter_view.h"

#include <cstdio>

#include <GL/freeglut.h>

#include "crawl/letter_font.h"
#include "crawl/view.h"

RowSpan allRows(const LetterTable& table) { return {0, table.lineCount}; }

void renderCrawl(const LetterTable& table, const CrawlState& state, RowSpan rows) {
    beginCrawlFrame();
    drawCrawlRows(table, state, rows);
}

void drawCrawlRows(const LetterTable& table, const CrawlState& state, RowSpan rows) {
    const float position = state.position;
    placeCrawlPlane(position);
    for (int i = rows.first; i < rows.end; ++i) {
        const std::int32_t* row = table.lines[i];
        const int n = rowLength(row);
        glPushMatrix();
        // Ten letters start 370 units left of centre, half of the 740 they are counted for,
        // whatever their real advances; row 3 lies 600 below row 0.
        glTranslatef(static_cast<float>(-kCharOffset * n), static_cast<float>(-kRowPitch * i), 0.0f);
        for (int j = 0; j < n; ++j) {
            // As the byte rows are drawn: the colour set before each letter.
            const float c = rowColour(position, i);
            glColor3f(c, c, 0.0f);
            strokeLetter(row[j]);
        }
        glPopMatrix();
    }
}

StrokeRows strokeRowsOf(const LetterTable& table) {
    StrokeRows drawn;
    for (int row = 0; row < table.lineCount; ++row) {
        const std::int32_t* letters = table.lines[row];
        for (int j = 0; j < kMaxCaptionChars && letters[j] != 0; ++j) {
            if (letterDrawsStrokes(letters[j])) {
                // One hit is enough: the row is listed once, and the list stays in ascending
                // order.
                drawn.rows[drawn.count++] = row;
                break;
            }
        }
    }
    return drawn;
}

std::vector<std::int32_t> uncoveredLetters(const LetterTable& table) { return lettersNotIn(table, letterCovered); }

std::string uncoveredNote(const LetterTable& table) {
    const std::vector<std::int32_t> missing = uncoveredLetters(table);
    return missing.empty() ? "" : "not in the crawl's letters: " + letterList(missing);
}

void warnIfUncovered(const char* program, const LetterTable& table) {
    const std::string note = uncoveredNote(table);
    if (!note.empty()) std::fprintf(stderr, "%s: %s\n", program, note.c_str());
}
