// When the recorder's frames are taken and when it stops: the crawl's tick
// for each frame, and the last tick a frame may show.
//
// Plain arithmetic on the options and the caption table; no GL.
#pragma once

#include "captions/captions.h"
#include "record/options.h"

// The tick frame k shows: the crawl after from + k * ticksPerFrame ticks.
long frameTick(const RecordOptions& options, long k);

// Frames of a run up to --to: every frame whose tick is at most `to`.
long framesUpTo(const RecordOptions& options);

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
