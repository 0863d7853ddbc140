// When the recorder's frames are taken and when it stops.
#include "record/schedule.h"

#include <algorithm>
#include <cmath>

#include "crawl/capture.h"
#include "crawl/clock.h"

namespace {

// Rows come up over the bottom edge at -(kFirstRise + kRiseGap * row).
constexpr float kFirstRise = 22.5f;
constexpr float kRiseGap = 24.5f;
// Row 0's letters come up as a whole; a row of low marks ('.', '_') shows
// a little later than the tallest letters would.
constexpr float kRiseMargin = 16.0f;
// A row passes the far plane at about -(kFirstLeave + kLeaveGap * row):
// rows lower in the table sit nearer the camera. Measured, for the progress
// bar's estimate only.
constexpr float kFirstLeave = 3110.0f;
constexpr float kLeaveGap = 6.84f;
constexpr int kLastShownRow = 136;  // rows after it pass the far plane before they rise

}  // namespace

long frameTick(const RecordOptions& options, long k) { return options.from + k * options.ticksPerFrame; }

long framesUpTo(const RecordOptions& options) { return (options.to - options.from) / options.ticksPerFrame + 1; }

float risePosition(int row) { return -(kFirstRise + kRiseGap * static_cast<float>(row)); }

int lastInkedRow(const CaptionTable& table) {
    for (int i = table.lineCount - 1; i >= 0; --i)
        for (const unsigned char* c = table.lines[i]; *c != 0; ++c)
            if (*c != ' ') return i;
    return -1;
}

namespace {

// The last row with letters that can ever come into view; -1 when none.
int lastShownInkedRow(const CaptionTable& table) { return std::min(lastInkedRow(table), kLastShownRow); }

}  // namespace

GoneRule goneRule(const CaptionTable& table) {
    const int last = lastShownInkedRow(table);
    return GoneRule{last < 0 ? kStartPosition : risePosition(last) - kRiseMargin};
}

bool crawlGone(const GoneRule& rule, float position, bool frameBlack) {
    return position < kGonePosition || (frameBlack && position <= rule.lastRise);
}

bool frameIsBlack(const RgbFrame& frame) {
    return std::all_of(frame.rgb.begin(), frame.rgb.end(), [](unsigned char v) { return v == 0; });
}

long expectedFramesUntilGone(const RecordOptions& options, const CaptionTable& table) {
    const int last = lastShownInkedRow(table);
    const float end = last < 0 ? kStartPosition : -(kFirstLeave + kLeaveGap * static_cast<float>(last));
    const double ticks = std::max(0.0, (static_cast<double>(kStartPosition) - end) / kPositionStep);
    const double frames = (ticks - static_cast<double>(options.from)) / static_cast<double>(options.ticksPerFrame);
    return std::max(1L, static_cast<long>(std::ceil(frames)) + 1);
}
