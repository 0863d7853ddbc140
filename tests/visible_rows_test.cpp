// Which rows can light a pixel, worked out without GL. The frames that show
// the same (black at crawlEndTick, the skipped rows lighting nothing) are
// drawn in record/visible_rows_frame_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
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

TEST(CrawlEndTick, NothingToShow) {
    EXPECT_EQ(crawlEndTick(*tableOf({})), 0u);
    EXPECT_EQ(crawlEndTick(*tableOf({"", "    ", "\t\r\x01", "\x80\xff\xe9"})), 0u);
    // Text only where it never comes into view.
    std::vector<std::string> rows(150);
    rows[149] = "Too far down";
    EXPECT_EQ(crawlEndTick(*tableOf(rows)), 0u);
}

// Row 0 alone ends by fading: exactly at the first tick whose colour is black.
TEST(CrawlEndTick, FirstRowEndsWhenBlack) {
    const std::uint64_t end = crawlEndTick(*tableOf({"A"}));
    ASSERT_GT(end, 0u);
    EXPECT_LE(rowColour(crawlStateAfter(end).position, 0), 0.0f);
    EXPECT_GT(rowColour(crawlStateAfter(end - 1).position, 0), 0.0f);
}

// Later rows end at the far plane, still yellow: row 3 about 5.7 units
// beyond -3200, a full table's last visible row (136) about 166 beyond.
TEST(CrawlEndTick, LaterRowsEndAtTheFarPlane) {
    const std::uint64_t row3 = crawlEndTick(*tableOf({"", "", "", "A"}));
    EXPECT_LT(crawlStateAfter(row3).position, -3205.0f);
    EXPECT_GT(crawlStateAfter(row3).position, -3210.0f);
    const std::vector<std::string> full(kMaxCaptionLines, "Every row");
    const std::uint64_t all = crawlEndTick(*tableOf(full));
    EXPECT_LT(crawlStateAfter(all).position, -3365.0f);
    EXPECT_GT(crawlStateAfter(all).position, -3372.0f);
    // A table ends where the last of its rows alone ends: the first rows
    // fade, the rows near 137 are the last to pass the far plane in view.
    std::uint64_t latest = 0;
    for (int row : {0, 1, 2, 3, 130, 135, 136, 137, 138, 139, 140, 145, 199}) {
        std::vector<std::string> alone(static_cast<std::size_t>(row) + 1);
        alone.back() = "Every row";
        latest = std::max(latest, crawlEndTick(*tableOf(alone)));
    }
    EXPECT_EQ(latest, all);
}

}  // namespace
