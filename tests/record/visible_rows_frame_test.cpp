// The rows that visible_rows rules out, drawn for real: leaving them out
// changes no pixel of a frame, at crawlEndTick the crawl's frames turn
// black for good, and the bytes the font has no strokes for draw nothing.
// Frames drawn in this process through the capture library, under a
// display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "captions/captions.h"
#include "crawl/capture.h"
#include "crawl/clock.h"
#include "crawl/glyphs.h"
#include "crawl/scene.h"
#include "crawl/visible_rows.h"
#include "crawl_frames.h"
#include "program.h"

namespace {

enum class Table { sample, tallRows, helloAndAnAccent, rows137 };

// Fills the test's table (the program's captionTable, through the loader).
void fill(Table table) {
    if (table == Table::sample) {
        ASSERT_TRUE(readCaptionFile(support::sampleCaptions().c_str(), captionTable));
        return;
    }
    if (table == Table::helloAndAnAccent) {  // a letter beyond ASCII far down holds nothing back
        std::vector<std::string> rows(132);
        rows[0] = "Hello";
        rows[131] = "\xc3\xa9";
        support::setCaptionRows(rows);
        return;
    }
    if (table == Table::rows137) {  // every row that comes into view, of capitals and descenders
        support::setCaptionRows(std::vector<std::string>(137, "Jumping Quay"));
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
            const CrawlState state = crawlStateAfter(tick);
            const RgbFrame all = captureCrawlFrame(captionTable, state, c.width, c.height, c.supersample,
                                                   CaptureRows::all);
            const RgbFrame some = captureCrawlFrame(captionTable, state, c.width, c.height, c.supersample,
                                                    CaptureRows::mayLight);
            ASSERT_TRUE(all.rgb == some.rgb) << "tick " << tick;
            const RowSpan span = rowsThatMayLight(captionTable.lineCount, state.position, reach);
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
    std::uint64_t litBefore;  // ticks before the end at which the frame is still lit
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class CrawlEnd : public testing::TestWithParam<EndCase> {
protected:
    void SetUp() override { support::openFrameWindow(); }
};

RgbFrame frameAt(std::uint64_t tick, int width, int height) {
    return captureCrawlFrame(captionTable, crawlStateAfter(tick), width, height);  // every row, as the program draws them
}

// Black from the end tick on, for frames of that height with the program's
// strokes, and lit shortly before it: a video that stops there ends on its
// last lit frame or on the first black one after it.
TEST_P(CrawlEnd, IsWhereTheFramesTurnBlack) {
    const EndCase& c = GetParam();
    fill(c.table);
    const std::uint64_t end = crawlEndTick(captionTable, c.height, kLineWidth);
    ASSERT_GT(end, c.litBefore);
    EXPECT_TRUE(lit(frameAt(end - c.litBefore, c.width, c.height))) << "tick " << end - c.litBefore;
    for (const std::uint64_t tick : {end, end + 1, end + 50, end + 2000, end + 100000})
        EXPECT_FALSE(lit(frameAt(tick, c.width, c.height))) << "tick " << tick << ", end " << end;
}

// 300 ticks are 25 frames of the recorder's default video, 720 a second of it.
INSTANTIATE_TEST_SUITE_P(Frames, CrawlEnd,
    testing::Values(
        EndCase{"Sample1280x720", Table::sample, 1280, 720, 300},
        EndCase{"Sample320x240", Table::sample, 320, 240, 300},
        EndCase{"Sample64x36", Table::sample, 64, 36, 300},
        EndCase{"TallRows1280x720", Table::tallRows, 1280, 720, 300},
        EndCase{"TallRows320x240", Table::tallRows, 320, 240, 300},
        EndCase{"TallRows160x90", Table::tallRows, 160, 90, 720},
        EndCase{"HelloAndAnAccent1280x720", Table::helloAndAnAccent, 1280, 720, 300},
        EndCase{"HelloAndAnAccent16x16", Table::helloAndAnAccent, 16, 16, 300},
        EndCase{"Rows137At1920x1080", Table::rows137, 1920, 1080, 300},
        EndCase{"Rows137At16x16", Table::rows137, 16, 16, 720}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

class Glyphs : public testing::Test {
protected:
    void SetUp() override { support::openFrameWindow(); }
};

// Each byte alone in a row in full view: the toolkit draws something for it
// exactly when the font's data says it has strokes.
TEST_F(Glyphs, ABytesStrokesAreDrawnExactlyWhenTheFontHasThem) {
    CaptionTable table{};
    table.lineCount = 1;
    const CrawlState state = {-60.0f, kTimerStart};  // row 0 well above the bottom edge
    for (int byte = 1; byte < 256; ++byte) {
        table.lines[0][0] = static_cast<unsigned char>(byte);
        const bool drawn = lit(captureCrawlFrame(table, state, 400, 200));
        EXPECT_EQ(drawn, byteDrawsStrokes(static_cast<unsigned char>(byte))) << "byte " << byte;
    }
}

}  // namespace
