// When the recorder's frames are taken and when it stops: the crawl's tick
// for each frame, and the last tick a frame may show.
//
// Plain arithmetic on the options and the caption table; no GL.
#pragma once

#include <string>

#include "captions/captions.h"
#include "crawl/visible_rows.h"
#include "record/options.h"

// The tick frame k shows: the crawl after from + k * ticksPerFrame /
// paceFrames ticks, the whole ticks of it. At a pace of whole ticks a frame
// that is the tick itself.
long frameTick(const RecordOptions& options, long k);

// How far frame k lies past frameTick towards the next tick, [0, 1): 0 at a
// pace of whole ticks a frame. Such a frame shows the plane that part of
// the way to the next tick's position, as the web page draws between ticks.
double frameTickPart(const RecordOptions& options, long k);

// Frames of a run: as many as seconds gave (--duration, --fit, the sound),
// or else every frame whose tick is at most `to`.
long framesUpTo(const RecordOptions& options);

// The pace, in ticks a second.
double ticksASecond(const RecordOptions& options);

// The width of the run's strokes in the frame, pixels: --line-width, or
// the frame size's own (crawl/stroke_width.h). Drawn `supersample` times
// as wide in a frame that many times as large.
int strokeWidthOf(const RecordOptions& options);

// The --to that --until-gone stands for: the tick from which the text of
// `table` lights no pixel of the frames the options draw (crawl/
// visible_rows.h, for frames `supersample` times as high with strokes
// (strokeWidthOf) as many times as wide), in the crawl's cycle of --from; --from itself when
// the text has gone there. The video ends on the last lit frame or on the
// first black one after it.
long untilGoneTick(const RecordOptions& options, const CaptionTable& table);
long untilGoneTick(const RecordOptions& options, const StrokeRows& rows);  // the rows that draw strokes

// The --to that no length option stands for: the read end of `table`
// (crawl/visible_rows.h) in the crawl's cycle of --from, or untilGoneTick's
// where that comes first; from the read end on, untilGoneTick's.
long readEndOrGoneTick(const RecordOptions& options, const CaptionTable& table);
long readEndOrGoneTick(const RecordOptions& options, const StrokeRows& rows);

// A sound of `seconds` (placed by --audio-offset) sets the length where no
// option did: as many frames as it lasts in the video, at least one (or,
// with --fit audio, the seconds to fit to). Returns what is wrong, or "".
std::string lengthOfSound(RecordOptions& options, double seconds);

// --fit: the pace that puts the read end of `table` (crawl/visible_rows.h,
// in the crawl's cycle of --from) on the last of the video's frames
// (options.frames, two at least), and `to` there. Returns what is wrong
// (the text already read by --from), or "".
std::string fitToReadEnd(RecordOptions& options, const CaptionTable& table);
std::string fitToReadEnd(RecordOptions& options, const StrokeRows& rows);

// The frames a run writes: `count` from frame `first` on.
struct FrameRange {
    long first = 0;
    long count = 0;
};

// The frames of the run (framesUpTo), or with --part K/N the K-th of N
// ranges of them: of F frames, part K holds frames floor((K - 1) F / N) to
// floor(K F / N) - 1, so the parts hold every frame once, in order, and
// differ in length by one at most. Returns what is wrong (N more than F),
// or "".
std::string partOf(const RecordOptions& options, FrameRange& range);
