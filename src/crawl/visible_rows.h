// Which caption rows can light a pixel: the crawl's view worked out in plain
// arithmetic, without GL.
//
// A long text has most of its rows below the bottom edge, beyond the far
// cut or faded to black at any one moment; drawing only the others gives
// the same pixels in a fraction of the time. Every answer here errs on the
// side of drawing: a row is ruled out only when it surely lights nothing.
#pragma once

#include <cstdint>

#include "captions/captions.h"
#include "crawl/scene.h"

// How far past the frame's top and bottom edges a stroke can still light a
// pixel, as a fraction of half the frame's height: half the line's width and
// one pixel more for the rasteriser's rounding. For lines `lineWidth` pixels
// wide in a frame `height` pixels high (both scaled alike when supersampled).
constexpr double strokeReach(double lineWidth, int height) {
    return (lineWidth + 2.0) / static_cast<double>(height);
}

// The reach that holds for a frame of any size: one pixel high.
constexpr double kAnyFrameReach = strokeReach(kLineWidth, 1);

// False only when row `row` surely lights no pixel at `position`, in any
// frame whose strokes reach no further than `reach` past its edges: the row
// has faded to black, or every point of its glyphs lies beyond the far
// plane, before the near plane, or below the bottom (or above the top) edge
// by more than the reach. The row's length does not enter: its letters may
// lie anywhere from side to side.
bool rowMayLight(int row, float position, double reach = kAnyFrameReach);

// The rows of a table of `rowCount` rows that may light at `position`: the
// span holds every one of them (empty when none may).
RowSpan rowsThatMayLight(int rowCount, float position, double reach = kAnyFrameReach);

// The rows of a table that draw strokes, ascending: those the end rules
// count. The byte table's are found by rowDrawsStrokes (crawl/glyphs.h).
struct StrokeRows {
    int count = 0;
    int rows[kMaxCaptionLines] = {};
};
StrokeRows strokeRowsOf(const CaptionTable& table);

// The crawl's end: the first tick, counted from the start as
// crawlStateAfter counts them, from which no row of `table` can light a
// pixel of a frame `height` pixels high, its strokes `lineWidth` pixels
// wide (both scaled alike when supersampled), before the restart. Only the
// rows that draw strokes count (crawl/glyphs.h); 0 for a table with none
// that ever comes into view. The same answer for the recorder's default
// length, the page's seek bar and its videos' default end.
std::uint64_t crawlEndTick(const CaptionTable& table, int height, double lineWidth);
std::uint64_t crawlEndTick(const StrokeRows& rows, int height, double lineWidth);

// How high row `row`'s capitals stand in the frame at `position`, as a
// fraction of the frame's height: the letters' own geometry, from the
// baseline to the top of the capitals on the plane's centre line, without
// the strokes' width, so the same at every frame size. 0 while the row is
// not wholly before the near plane (behind the camera, say).
double capitalsHeight(int row, float position);

// A row is read while its capitals stand at least this share of the frame's
// height: 8 pixels in the desktop's 400-pixel window.
constexpr double kReadableCapitals = 1.0 / 50.0;

// The read end: the first tick, counted from the start as crawlStateAfter
// counts them, at which the last row of `table` that draws strokes has
// shrunk to capitals of kReadableCapitals of the frame's height or less,
// and not before its baseline has come up over the bottom edge: the rows
// far down a text come up smaller than that already (from row 13 on), and
// the read end then is where the last of them has come into view (or,
// from row 137 on, reached the far plane, as it never comes up). From
// the letters' geometry alone, so the same tick for every frame size and
// stroke width; 0 for a table with no row that draws strokes. Sits beside
// crawlEndTick, from the same view: the text can still light pixels after
// it, too small to read.
std::uint64_t crawlReadEndTick(const CaptionTable& table);
std::uint64_t crawlReadEndTick(const StrokeRows& rows);

// The last tick a run of frames from tick `from` shows when it goes on
// until the text has gone, given the table's `endTick`: the end of the
// cycle `from` lies in, or `from` itself once the text has gone there.
std::uint64_t lastTickUntilGone(std::uint64_t from, std::uint64_t endTick);

// The last tick a run of frames from tick `from` shows when no length is
// given, the same in the recorder and the page's Save video: the read end
// (`readEndTick`, crawlReadEndTick's) of the cycle `from` lies in, or the
// text's end (`endTick`, crawlEndTick's) where that comes first (rows from
// 137 on, which never come up, are read only as they reach the far plane,
// after the last row that lights a pixel has gone); from there on, where
// the text has gone (lastTickUntilGone).
std::uint64_t lastTickReadBy(std::uint64_t from, std::uint64_t readEndTick, std::uint64_t endTick);
