// The rows that visible_rows rules out, drawn for real: leaving them out
// changes no pixel of a frame, and at crawlEndTick the crawl's frames turn
// black for good. Frames drawn in this process through the capture library,
// under a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "captions/captions.h"
#include "crawl/capture.h"
#include "crawl/clock.h"
#include "crawl/visible_rows.h"
#include "crawl_frames.h"
#include "program.h"

namespace {

enum class Table { sample, tallRows };

void fill(Table table) {
    if (table == Table::sample) {
        ASSERT_TRUE(readCaptionFile(support::sampleCaptions().c_str(), captionTable));
        return;
    }
    // A full table of the font's tallest and deepest marks, of every length.
    std::vector<std::string> rows;
    const std::string marks = "|[gjpqy_]{}";
    for (int i = 0; i < kMaxCaptionLines; ++i) {
        std::string row;
        while (static_cast<int>(row.size()) < 1 + (i * 37) % kMaxCaptionChars) row += marks[row.size() % marks.size()];
        rows.push_back(row);
    }
    support::setCaptionRows(rows);
}

bool lit(const RgbFrame& frame) {
    return std::any_of(frame.rgb.begin(), frame.rgb.end(), [](unsigned char v) { return v != 0; });
}

// The ticks, up to the crawl's end, at which the span of rows that may light
// a frame of that height changes: the moments a row is taken in or left
// out, where a wrong reckoning would show first.
std::vector<std::uint64_t> spanChanges(double reach) {
    std::vector<std::uint64_t> ticks;
    CrawlState state = crawlStateAfter(0);
    RowSpan before = rowsThatMayLight(captionTable.lineCount, state.position, reach);
    for (std::uint64_t tick = 1; state.position > -3600.0f; ++tick) {
        advanceCrawl(state);
        const RowSpan span = rowsThatMayLight(captionTable.lineCount, state.position, reach);
        if (span.first != before.first || span.end != before.end) ticks.push_back(tick);
        before = span;
    }
    return ticks;
}

struct FrameCase {
    const char* name;
    Table table;
    int width, height, supersample;
    std::size_t ticksTried;  // span changes looked at, spread over the crawl
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class SkippedRows : public testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override { support::openFrameWindow(); }
};

// At each change and the tick before it, the frame of the rows that may
// light is the frame of every row, byte for byte.
TEST_P(SkippedRows, ChangeNoPixel) {
    const FrameCase& c = GetParam();
    fill(c.table);
    const double reach = strokeReach(3.0 * c.supersample, c.height * c.supersample);
    const std::vector<std::uint64_t> changes = spanChanges(reach);
    ASSERT_GT(changes.size(), c.ticksTried / 2);
    int skipping = 0;  // frames with text in view and most rows left out
    for (std::size_t k = 0; k < c.ticksTried; ++k) {
        const std::uint64_t change = changes[k * (changes.size() - 1) / std::max<std::size_t>(1, c.ticksTried - 1)];
        for (const std::uint64_t tick : {change - 1, change}) {
            crawlState = crawlStateAfter(tick);
            const RgbFrame all = captureCrawlFrame(c.width, c.height, c.supersample, CaptureRows::all);
            const RgbFrame some = captureCrawlFrame(c.width, c.height, c.supersample, CaptureRows::mayLight);
            ASSERT_TRUE(all.rgb == some.rgb) << "tick " << tick;
            const RowSpan span = rowsThatMayLight(captionTable.lineCount, crawlState.position, reach);
            if (lit(all) && span.end - span.first < captionTable.lineCount / 2) ++skipping;
        }
    }
    if (c.table == Table::tallRows) {
        EXPECT_GT(skipping, 0) << "no frame where rows were left out";
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, SkippedRows,
    testing::Values(
        FrameCase{"Sample1280x720", Table::sample, 1280, 720, 1, 40},
        FrameCase{"Sample320x180Supersampled", Table::sample, 320, 180, 3, 20},
        FrameCase{"TallRows1280x720", Table::tallRows, 1280, 720, 1, 30},
        FrameCase{"TallRows64x36", Table::tallRows, 64, 36, 1, 60},
        FrameCase{"TallRows211x97Supersampled", Table::tallRows, 211, 97, 2, 30}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    Table table;
    int width, height;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class CrawlEnd : public testing::TestWithParam<EndCase> {
protected:
    void SetUp() override { support::openFrameWindow(); }
};

RgbFrame frameAt(std::uint64_t tick, int width, int height) {
    crawlState = crawlStateAfter(tick);
    return captureCrawlFrame(width, height);  // every row, as the program draws them
}

// Black from the end tick on, lit a few hundred ticks before it.
TEST_P(CrawlEnd, IsWhereTheFramesTurnBlack) {
    const EndCase& c = GetParam();
    fill(c.table);
    const std::uint64_t end = crawlEndTick(captionTable);
    ASSERT_GT(end, 300u);
    EXPECT_TRUE(lit(frameAt(end - 300, c.width, c.height))) << "tick " << end - 300;
    for (const std::uint64_t tick : {end, end + 1, end + 50, end + 2000, end + 100000})
        EXPECT_FALSE(lit(frameAt(tick, c.width, c.height))) << "tick " << tick << ", end " << end;
}

INSTANTIATE_TEST_SUITE_P(Frames, CrawlEnd,
    testing::Values(
        EndCase{"Sample1280x720", Table::sample, 1280, 720},
        EndCase{"Sample320x240", Table::sample, 320, 240},
        EndCase{"TallRows1280x720", Table::tallRows, 1280, 720},
        EndCase{"TallRows320x240", Table::tallRows, 320, 240}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
