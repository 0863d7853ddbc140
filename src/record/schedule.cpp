// When the recorder's frames are taken and when it stops.
#include "record/schedule.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <numeric>

#include "crawl/clock.h"
#include "crawl/stroke_width.h"
#include "crawl/visible_rows.h"

// Maps frame numbers to crawl ticks and works out how many frames a run has. The pace is a
// fraction, ticksPerFrame / paceFrames, kept in whole numbers so that rounding does not build up
// over a long run. lengthOfSound and fitToReadEnd rewrite the options in place, so they have to
// run before framesUpTo and partOf read them. When fitting to a sound, lengthOfSound comes first,
// as it sets the frame count that fitToReadEnd divides by.
long frameTick(const RecordOptions& options, long k) {
    return options.from + k * options.ticksPerFrame / options.paceFrames;
}

// The remainder that frameTick's division drops: at 5 ticks in 2 frames, frame 3 lies 15 / 2 ticks
// on, so frameTick adds 7 and this returns 1 / 2.
double frameTickPart(const RecordOptions& options, long k) {
    return static_cast<double>(k * options.ticksPerFrame % options.paceFrames) /
           static_cast<double>(options.paceFrames);
}

long framesUpTo(const RecordOptions& options) {
    if (options.frames > 0) return options.frames;
    // The 1 counts frame 0: a span of 10 ticks at 5 ticks in 2 frames makes 10 * 2 / 5 + 1 = 5
    // frames, the last on tick 10.
    return (options.to - options.from) * options.paceFrames / options.ticksPerFrame + 1;
}

double ticksASecond(const RecordOptions& options) {
    return static_cast<double>(options.ticksPerFrame) * options.fps / static_cast<double>(options.paceFrames);
}

int strokeWidthOf(const RecordOptions& options) {
    return options.lineWidth > 0 ? options.lineWidth : frameStrokeWidth(options.width, options.height);
}

namespace {

// The tick from which the text lights no pixel of the run's frames: the
// strokes as the recorder draws them, times the supersampling.
std::uint64_t goneTick(const RecordOptions& options, const StrokeRows& table) {
    const int n = options.supersample;
    return crawlEndTick(table, options.height * n, static_cast<double>(strokeWidthOf(options)) * n);
}

}  // namespace

long untilGoneTick(const RecordOptions& options, const CaptionTable& table) {
    return untilGoneTick(options, strokeRowsOf(table));
}

long untilGoneTick(const RecordOptions& options, const StrokeRows& table) {
    return static_cast<long>(lastTickUntilGone(static_cast<std::uint64_t>(options.from), goneTick(options, table)));
}

long readEndOrGoneTick(const RecordOptions& options, const CaptionTable& table) {
    return readEndOrGoneTick(options, strokeRowsOf(table));
}

long readEndOrGoneTick(const RecordOptions& options, const StrokeRows& table) {
    return static_cast<long>(
        lastTickReadBy(static_cast<std::uint64_t>(options.from), crawlReadEndTick(table), goneTick(options, table)));
}

namespace {

// Seconds as short as they read: 2.5, not 2.500000.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace

std::string lengthOfSound(RecordOptions& options, double seconds) {
    const double inVideo = seconds + options.audioOffset;
    const long frames = std::lround(inVideo * options.fps);
    if (options.fitSound) {
        // fitToReadEnd spreads the ticks over frames - 1 steps; a single frame would leave no step
        // and a paceFrames of zero, which frameTick divides by.
        if (frames < 2)
            return "--fit audio: the sound lasts " + secondsText(inVideo) + " in the video, less than two frames";
        options.frames = frames;
    } else if (!options.lengthGiven) {
        if (frames < 1)
            return "--audio-offset " + secondsText(options.audioOffset) + " puts the sound before the first frame: it lasts " +
                   secondsText(seconds);
        options.frames = frames;
        options.to = frameTick(options, frames - 1);
    }
    return "";
}

std::string fitToReadEnd(RecordOptions& options, const CaptionTable& table) {
    return fitToReadEnd(options, strokeRowsOf(table));
}

std::string fitToReadEnd(RecordOptions& options, const StrokeRows& table) {
    const std::uint64_t end = crawlReadEndTick(table);
    const std::uint64_t from = static_cast<std::uint64_t>(options.from);
    const std::uint64_t tick = tickInCycle(from);
    // Compared within the cycle, as `end` is; past this check the span is at least 1.
    if (tick >= end)
        return "--fit: the text is read by tick " + std::to_string(end) + " of the crawl's cycle, and --from " +
               std::to_string(options.from) + " is not before it";
    const long span = static_cast<long>(end - tick);
    const long steps = options.frames - 1;
    // In lowest terms, 1200 ticks over 900 steps become 4 ticks in 3 frames, and the last frame,
    // 900 * 4 / 3 = 1200 ticks on, lands exactly on `to`.
    const long common = std::gcd(span, steps);
    options.ticksPerFrame = span / common;
    options.paceFrames = steps / common;
    options.to = options.from + span;
    return "";
}

std::string partOf(const RecordOptions& options, FrameRange& range) {
    const long total = framesUpTo(options);
    if (options.parts == 0) {
        range = FrameRange{0, total};
        return "";
    }
    if (options.parts > total)
        return "--part " + std::to_string(options.part) + "/" + std::to_string(options.parts) + ": the video has " +
               std::to_string(total) + " frame" + (total == 1 ? "" : "s") + ", fewer than " +
               std::to_string(options.parts) + " parts";
    // N is at most kMaxParts, so K * F stays inside a long.
    const long first = (options.part - 1) * total / options.parts;
    // The same formula as the next part's `first`, so no frame is lost or doubled: 10 frames in 3
    // parts end at 3, 6 and 10.
    const long end = options.part * total / options.parts;
    range = FrameRange{first, end - first};
    return "";
}
