// When the recorder's frames are taken and when it stops: the crawl's ticks
// for each frame, and the moment every row is out of view.
//
// Plain arithmetic on the options, the caption table and the crawl's
// position; no GL.
#pragma once

#include "captions/captions.h"
#include "record/options.h"

struct RgbFrame;

// The tick frame k shows: the crawl after from + k * ticksPerFrame ticks.
long frameTick(const RecordOptions& options, long k);

// Frames of a run with --to: every frame whose tick is at most `to`.
long framesUpTo(const RecordOptions& options);

// The position at which row `row`'s letters come up over the bottom edge.
float risePosition(int row);

// The last row that holds anything but spaces, or -1 when none does.
int lastInkedRow(const CaptionTable& table);

// Beyond this position no row of any table can be in view: past the far
// plane even for the nearest row that ever shows.
constexpr float kGonePosition = -5000.0f;

// Decides --until-gone's last frame. Every row rises into view one after
// the other and stays in view until it has receded beyond the far plane, so
// once the last row with letters has risen, the first black frame means
// every row has gone. The video ends on that black frame.
struct GoneRule {
    float lastRise;  // the position past which every row with letters has risen
};
GoneRule goneRule(const CaptionTable& table);

// True when the frame taken at `position`, black or not, is the last one.
bool crawlGone(const GoneRule& rule, float position, bool frameBlack);

// True when every pixel of the frame is black.
bool frameIsBlack(const RgbFrame& frame);

// About how many frames --until-gone takes, for the progress bar: the tick
// at which the last row that ever shows is expected to pass the far plane.
long expectedFramesUntilGone(const RecordOptions& options, const CaptionTable& table);
