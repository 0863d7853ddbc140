// When the recorder's frames are taken and when it stops.
#include "record/schedule.h"

#include <cstdint>

#include "crawl/stroke_width.h"
#include "crawl/visible_rows.h"

long frameTick(const RecordOptions& options, long k) { return options.from + k * options.ticksPerFrame; }

long framesUpTo(const RecordOptions& options) { return (options.to - options.from) / options.ticksPerFrame + 1; }

int strokeWidthOf(const RecordOptions& options) {
    return options.lineWidth > 0 ? options.lineWidth : frameStrokeWidth(options.width, options.height);
}

long untilGoneTick(const RecordOptions& options, const CaptionTable& table) {
    // The strokes as the recorder draws them, times the supersampling.
    const int n = options.supersample;
    const std::uint64_t end = crawlEndTick(table, options.height * n, static_cast<double>(strokeWidthOf(options)) * n);
    return static_cast<long>(lastTickUntilGone(static_cast<std::uint64_t>(options.from), end));
}
