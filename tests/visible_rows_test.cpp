// Which rows can light a pixel and when the crawl has gone, worked out
// without GL. The frames that show the same (black at crawlEndTick, the
// skipped rows lighting nothing) are drawn in
// record/visible_rows_frame_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "crawl/clock.h"
#include "crawl/visible_rows.h"

namespace {

const double kReach720 = strokeReach(kLineWidth, 720);  // a 1280x720 frame

// A table holding `rows` from row 0.
std::unique_ptr<CaptionTable> tableOf(const std::vector<std::string>& rows) {
    auto table = std::make_unique<CaptionTable>();
    std::memset(table.get(), 0, sizeof *table);
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::memcpy(table->lines[i], rows[i].data(), rows[i].size());
    table->lineCount = static_cast<std::int32_t>(rows.size());
    return table;
}

struct RowCase {
    const char* name;
    int row;
    float position;
    double reach;
    bool mayLight;
};

class RowCases : public testing::TestWithParam<RowCase> {};

TEST_P(RowCases, MayLight) {
    const RowCase& c = GetParam();
    EXPECT_EQ(rowMayLight(c.row, c.position, c.reach), c.mayLight);
}

// Row i fades to black at -100(30 + i); row 0 reaches the far plane about 2
// units beyond -3200, each later row about 1.2 units later; row i's baseline
// rises above the bottom edge at about -(22.5 + 24.5 i).
INSTANTIATE_TEST_SUITE_P(VisibleRows, RowCases,
    testing::Values(
        RowCase{"RowZeroJustBeforeBlack", 0, -2999.99f, kAnyFrameReach, true},
        RowCase{"RowZeroBlack", 0, -3000.0f, kAnyFrameReach, false},
        RowCase{"RowOneBlackAHundredLater", 1, -3100.0f, kAnyFrameReach, false},
        RowCase{"RowThreeBeforeTheFarPlane", 3, -3200.0f, kAnyFrameReach, true},
        RowCase{"RowThreeBeyondTheFarPlane", 3, -3215.0f, kAnyFrameReach, false},
        RowCase{"RowTenRisen", 10, -280.0f, kReach720, true},
        RowCase{"RowTenStillBelow", 10, -200.0f, kReach720, false},
        RowCase{"RowFiftyFarBelow", 50, -10.0f, kAnyFrameReach, false},
        RowCase{"RowZeroAtTheStart", 0, kStartPosition, kReach720, true}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// Over the whole approach, in a 720-pixel frame: rows from 137 on never
// rise into view, their baselines still below the bottom edge at the far
// plane (the tall glyphs of 137 and 138 may still reach a stroke's width
// over it), and row 136 does.
TEST(VisibleRows, RowsFrom139NeverLight) {
    bool row136Seen = false;
    for (float p = kStartPosition; p > -3600.0f; p -= 0.25f) {
        row136Seen = row136Seen || rowMayLight(136, p, kReach720);
        for (int row = 139; row < kMaxCaptionLines; ++row)
            ASSERT_FALSE(rowMayLight(row, p, kReach720)) << "row " << row << " at " << p;
    }
    EXPECT_TRUE(row136Seen);
}

// The rows that may light are one run, and the span is that run; a wider
// reach (a smaller frame) never rules out a row that a narrower one keeps.
TEST(VisibleRows, SpanIsTheRunOfRowsThatMayLight) {
    for (float p = kStartPosition; p > -3600.0f; p -= 3.7f) {
        const RowSpan span = rowsThatMayLight(kMaxCaptionLines, p, kReach720);
        for (int row = 0; row < kMaxCaptionLines; ++row) {
            const bool inside = row >= span.first && row < span.end;
            ASSERT_EQ(rowMayLight(row, p, kReach720), inside) << "row " << row << " at " << p;
            if (inside) {
                ASSERT_TRUE(rowMayLight(row, p, kAnyFrameReach)) << "row " << row << " at " << p;
            }
        }
    }
    const RowSpan none = rowsThatMayLight(kMaxCaptionLines, -5000.0f, kReach720);
    EXPECT_EQ(none.first, none.end);
}

// The frames the end was once reckoned for alone, 240 pixels high and up;
// smaller ones reach further past their edges.
constexpr int kSmallFrame = 240;

std::uint64_t endIn(const CaptionTable& table, int height) { return crawlEndTick(table, height, kLineWidth); }

TEST(CrawlEndTick, NothingToShow) {
    EXPECT_EQ(endIn(*tableOf({}), kSmallFrame), 0u);
    EXPECT_EQ(endIn(*tableOf({"", "    ", "\t\r\x01", "\x80\xff\xe9"}), kSmallFrame), 0u);
    // Text only where it never comes into view.
    std::vector<std::string> rows(150);
    rows[149] = "Too far down";
    EXPECT_EQ(endIn(*tableOf(rows), kSmallFrame), 0u);
}

// Row 0 alone ends by fading: exactly at the first tick whose colour is black.
TEST(CrawlEndTick, FirstRowEndsWhenBlack) {
    const std::uint64_t end = endIn(*tableOf({"A"}), kSmallFrame);
    ASSERT_GT(end, 0u);
    EXPECT_LE(rowColour(crawlStateAfter(end).position, 0), 0.0f);
    EXPECT_GT(rowColour(crawlStateAfter(end - 1).position, 0), 0.0f);
}

// Later rows end at the far plane, still yellow: row 3 about 5.7 units
// beyond -3200, a full table's last visible row (136) about 166 beyond.
TEST(CrawlEndTick, LaterRowsEndAtTheFarPlane) {
    const std::uint64_t row3 = endIn(*tableOf({"", "", "", "A"}), kSmallFrame);
    EXPECT_LT(crawlStateAfter(row3).position, -3205.0f);
    EXPECT_GT(crawlStateAfter(row3).position, -3210.0f);
    const std::vector<std::string> full(kMaxCaptionLines, "Every row");
    const std::uint64_t all = endIn(*tableOf(full), kSmallFrame);
    EXPECT_LT(crawlStateAfter(all).position, -3365.0f);
    EXPECT_GT(crawlStateAfter(all).position, -3372.0f);
    // A table ends where the last of its rows alone ends: the first rows
    // fade, the rows near 137 are the last to pass the far plane in view.
    std::uint64_t latest = 0;
    for (int row : {0, 1, 2, 3, 130, 135, 136, 137, 138, 139, 140, 145, 199}) {
        std::vector<std::string> alone(static_cast<std::size_t>(row) + 1);
        alone.back() = "Every row";
        latest = std::max(latest, endIn(*tableOf(alone), kSmallFrame));
    }
    EXPECT_EQ(latest, all);
}

// Frame heights from the smallest the recorder makes to the largest.
constexpr int kHeights[] = {16, 36, 90, 240, 360, 400, 720, 1080, 4320};

// n rows, each `row`.
std::vector<std::string> rowsOf(std::size_t n, const std::string& row) { return std::vector<std::string>(n, row); }

// `row` as row `index`, every row before it empty.
std::vector<std::string> rowAt(int index, const std::string& row) {
    std::vector<std::string> rows(static_cast<std::size_t>(index) + 1);
    rows.back() = row;
    return rows;
}

// Only rows that draw strokes count: a text ends where the text of its
// lettered rows alone ends, in a frame of any height.
struct TextCase {
    const char* name;
    std::vector<std::string> text;
    std::vector<std::string> lettered;  // the rows that draw, the others emptied; none: nothing to show
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextEnds : public testing::TestWithParam<TextCase> {};

TEST_P(TextEnds, AsItsLetteredRowsAlone) {
    const TextCase& c = GetParam();
    for (const int height : kHeights) {
        const std::uint64_t end = endIn(*tableOf(c.text), height);
        if (c.lettered.empty()) {
            EXPECT_EQ(end, 0u) << "height " << height;
        } else {
            EXPECT_GT(end, 0u) << "height " << height;
            EXPECT_EQ(end, endIn(*tableOf(c.lettered), height)) << "height " << height;
        }
    }
}

std::vector<std::string> helloAndAnAccent() {
    std::vector<std::string> rows = rowAt(131, "\xc3\xa9");  // an e with an acute accent, in UTF-8
    rows[0] = "Hello";
    return rows;
}

INSTANTIATE_TEST_SUITE_P(CrawlEndTick, TextEnds,
    testing::Values(
        TextCase{"EmptyFile", {""}, {}},  // as the loader reads one: a single empty row
        TextCase{"RowsOfSpacesOnly", {"   ", "", " ", std::string(79, ' ')}, {}},
        TextCase{"BytesWithoutGlyphs", {"\x80\x9f\xa0\xe9\xff", "\x01\x09\x0d\x1b\x1f", " \x80 "}, {}},
        // A letter beyond ASCII far down the text holds nothing back.
        TextCase{"HelloAndAnAccentFarDown", helloAndAnAccent(), {"Hello"}},
        TextCase{"LettersAmongBytesWithout", {"\x80 ", " \x01a\xff", "", "\x7f"}, {"", "a", "", "\x7f"}},
        TextCase{"SpacesAfterTheLastRow", [] { auto r = rowsOf(60, "x"); r.resize(140, "  "); return r; }(),
                 rowsOf(60, "x")},
        TextCase{"Rows137", rowsOf(137, "Row after row"), rowAt(136, "Row after row")}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The frame's height (and the strokes' width) moves the end only through
// rows from 137 on, which come up to the bottom edge just as they reach the
// far plane: a text of fewer rows ends at the same tick in every frame, and
// rows from 137 on end later in smaller frames, never sooner.
TEST(CrawlEndTick, TheFrameMovesOnlyRowsFrom137) {
    const auto first137 = tableOf(rowsOf(137, "Row after row"));
    const auto full = tableOf(rowsOf(kMaxCaptionLines, "Row after row"));
    const std::uint64_t ends137 = endIn(*first137, 720);
    std::uint64_t before = 0;
    for (auto height = std::rbegin(kHeights); height != std::rend(kHeights); ++height) {
        EXPECT_EQ(endIn(*first137, *height), ends137) << "height " << *height;
        EXPECT_EQ(crawlEndTick(*first137, *height, 8 * kLineWidth), ends137) << "height " << *height;
        const std::uint64_t end = endIn(*full, *height);
        EXPECT_GE(end, std::max(before, ends137)) << "height " << *height;
        before = end;
        // A row that never comes up holds the end back by less than a
        // second at the recorder's default pace (12 ticks a frame, 60 frames
        // a second), but in frames so small that a stroke is a large part of
        // them.
        if (*height >= 90) {
            EXPECT_LE(end - ends137, 720u) << "height " << *height;
        }
    }
}

// Worked out tick by tick, the end is one past the last tick at which any
// row that draws may light.
TEST(CrawlEndTick, IsOnePastTheLastTickAnyRowMayLight) {
    const std::vector<std::vector<int>> tables = {{0}, {3}, {0, 5, 60}, {2, 130, 137}, {136, 138, 150}};
    for (const std::vector<int>& rows : tables) {
        std::vector<std::string> text(static_cast<std::size_t>(rows.back()) + 1, " ");
        for (const int row : rows) text[static_cast<std::size_t>(row)] = "|";
        const auto table = tableOf(text);
        for (const int height : {16, 240, 720}) {
            const double reach = strokeReach(kLineWidth, height);
            std::uint64_t last = 0;
            CrawlState state = crawlStateAfter(0);
            for (std::uint64_t tick = 0; state.position > -3600.0f; ++tick, advanceCrawl(state))
                for (const int row : rows)
                    if (rowMayLight(row, state.position, reach)) last = tick + 1;
            EXPECT_EQ(endIn(*table, height), last) << "rows from " << rows.front() << " to " << rows.back()
                                                   << ", height " << height;
        }
    }
}

// A run from `from` until the text has gone ends at the end of from's cycle.
TEST(LastTickUntilGone, IsTheEndOfTheCycleOrTheFirstTickItself) {
    constexpr std::uint64_t kEnd = 200000;
    EXPECT_EQ(lastTickUntilGone(0, kEnd), kEnd);
    EXPECT_EQ(lastTickUntilGone(12345, kEnd), kEnd);
    EXPECT_EQ(lastTickUntilGone(kEnd - 1, kEnd), kEnd);
    EXPECT_EQ(lastTickUntilGone(kEnd, kEnd), kEnd);            // the end's own frame, black
    EXPECT_EQ(lastTickUntilGone(kEnd + 1, kEnd), kEnd + 1);    // gone already: that frame alone
    EXPECT_EQ(lastTickUntilGone(kCycleTicks, kEnd), kCycleTicks);
    // From the first restart on the crawl repeats: tick C + t shows tick t.
    EXPECT_EQ(lastTickUntilGone(kCycleTicks + 1, kEnd), kCycleTicks + kEnd);
    EXPECT_EQ(lastTickUntilGone(5 * kCycleTicks + 700, kEnd), 5 * kCycleTicks + kEnd);
    EXPECT_EQ(lastTickUntilGone(5 * kCycleTicks + kEnd + 1, kEnd), 5 * kCycleTicks + kEnd + 1);
    // Nothing to show: the first frame alone.
    EXPECT_EQ(lastTickUntilGone(0, 0), 0u);
    EXPECT_EQ(lastTickUntilGone(999, 0), 999u);
}

// ---------------------------------------------------------------- the read end

// The read end is the first tick at which the last lettered row's capitals
// stand at most 1/50 of the frame high: a tick earlier they stood higher.
std::uint64_t readEndOf(const std::vector<std::string>& rows) { return crawlReadEndTick(*tableOf(rows)); }

struct ReadEndCase {
    const char* name;
    std::vector<std::string> text;
    int lastRow;  // the last row that draws strokes; -1: none
};
void PrintTo(const ReadEndCase& c, std::ostream* os) { *os << c.name; }

class ReadEnds : public testing::TestWithParam<ReadEndCase> {};

TEST_P(ReadEnds, AtTheLastLetteredRowsCapitalsOneFiftiethHigh) {
    const ReadEndCase& c = GetParam();
    const std::uint64_t end = readEndOf(c.text);
    if (c.lastRow < 0) {
        EXPECT_EQ(end, 0u);
        return;
    }
    // The same as for the last lettered row alone, whatever comes before or after it.
    EXPECT_EQ(end, readEndOf(rowAt(c.lastRow, "H")));
    const float at = crawlStateAfter(end).position;
    const float before = crawlStateAfter(end - 1).position;
    EXPECT_LE(capitalsHeight(c.lastRow, at), kReadableCapitals);
    // A tick earlier it stood higher (the rows from 13 on: below, RowsThatComeUpSmall).
    if (c.lastRow < 13) {
        EXPECT_GT(capitalsHeight(c.lastRow, at), 0.999 * kReadableCapitals);
        EXPECT_GT(capitalsHeight(c.lastRow, before), kReadableCapitals);
    }
}

INSTANTIATE_TEST_SUITE_P(CrawlReadEndTick, ReadEnds,
    testing::Values(
        ReadEndCase{"EmptyFile", {""}, -1},
        ReadEndCase{"SpacesAndBytesWithoutGlyphs", {"   ", "\x80\x01", " \xe9 "}, -1},
        ReadEndCase{"OneWord", {"Hello"}, 0},
        ReadEndCase{"SpacesAfterTheLastRow", [] { auto r = rowsOf(3, "x"); r.resize(40, "  "); return r; }(), 2},
        ReadEndCase{"AnAccentFarDownHoldsNothingBack", helloAndAnAccent(), 0},
        ReadEndCase{"TwelveRows", rowsOf(12, "Row after row"), 11},
        ReadEndCase{"ThirtyRows", rowsOf(30, "Row after row"), 29},
        ReadEndCase{"Rows137", rowsOf(137, "Row after row"), 136}),
    [](const testing::TestParamInfo<ReadEndCase>& info) { return std::string(info.param.name); });

// Figures: row 0 shrinks to 1/50 some 19,300 ticks after it comes up (tick
// 834); each later row comes up further away and so smaller, and from row
// 13 on it is no more than 1/50 high when it does: the read end is then the
// tick its baseline comes up over the bottom edge.
TEST(CrawlReadEndTick, RowsThatComeUpSmall) {
    EXPECT_EQ(readEndOf({"H"}), 20137u);
    EXPECT_GT(capitalsHeight(0, crawlStateAfter(834).position), 2.8 * kReadableCapitals);
    EXPECT_EQ(readEndOf(rowAt(10, "H")), 21693u);
    for (const int row : {13, 30, 100}) {
        const std::uint64_t end = readEndOf(rowAt(row, "H"));
        EXPECT_LT(capitalsHeight(row, crawlStateAfter(end).position), kReadableCapitals) << row;
        // Where its baseline comes up: at about -(22.5 + 24.5 row).
        const double up = -(22.5 + 24.5 * row);
        EXPECT_NEAR(crawlStateAfter(end).position, up, -0.005 * up) << row;
    }
    // Later rows end later, before their text has gone; those that never
    // come up end once their baseline is past the far plane.
    std::uint64_t before = 0;
    for (const int row : {0, 5, 13, 60, 136, 137, 199}) {
        const std::uint64_t end = readEndOf(rowAt(row, "H"));
        EXPECT_GT(end, before) << row;
        if (row <= 136) {
            EXPECT_LT(end, crawlEndTick(*tableOf(rowAt(row, "H")), 720, kLineWidth)) << row;
        }
        before = end;
    }
}

}  // namespace
