// The crawl's own drawing in a real GL context under X: single frames at
// chosen positions, drawn into an off-screen framebuffer of the frame's size
// and read back from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "captions/captions.h"
#include "crawl/clock.h"
#include "crawl_frames.h"
#include "program.h"

namespace {

using support::Box;
using support::drawCrawlFrame;
using support::drawnSamples;
using support::Image;
using support::Pixel;
using support::setCaptionRows;

const std::string kBlock = "HHHHHHHH";  // strokes from the baseline to the cap height

// The frame at `position` as the program's window shows it at start.
Image frameAt(const std::vector<std::string>& rows, float position) {
    setCaptionRows(rows);
    crawlState.position = position;
    return drawCrawlFrame(support::kProgramWidth, support::kProgramHeight);
}

class FrameTest : public testing::Test {
protected:
    static void SetUpTestSuite() { support::openFrameWindow(); }
};

// ------------------------------------------------------------- colours

struct ColourCase {
    const char* name;
    std::vector<std::string> rows;
    float position;
    std::set<int> levels;  // the red (= green) values of the lit pixels; none: nothing lit
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ColourTest : public FrameTest, public testing::WithParamInterface<ColourCase> {};

// Every lit pixel is yellow at one of the expected levels (give or take the
// rounding of a half), and every expected level is seen.
TEST_P(ColourTest, RowsAreLitAtTheirLevels) {
    const ColourCase& c = GetParam();
    const Image image = frameAt(c.rows, c.position);
    std::set<int> seen;
    for (const Pixel& p : image.pixels) {
        if (!p.lit()) continue;
        ASSERT_EQ(p.b, 0);
        ASSERT_EQ(p.r, p.g);
        const auto near = std::find_if(c.levels.begin(), c.levels.end(), [&](int l) { return std::abs(l - p.r) <= 1; });
        ASSERT_NE(near, c.levels.end()) << "lit at level " << int(p.r);
        seen.insert(*near);
    }
    EXPECT_EQ(seen, c.levels);
}

const float kMidFade = -10.0f * 299 - 5;  // row 0 halfway from yellow to black

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourTest,
    testing::Values(
        // At the start row 0 lies just below the bottom edge, the rest further below.
        ColourCase{"start", {kBlock, kBlock, kBlock}, kStartPosition, {}},
        ColourCase{"row0_last_full_yellow", {kBlock}, -10.0f * 299, {255}},
        ColourCase{"row0_mid_fade", {kBlock}, kMidFade, {128}},
        ColourCase{"row1_full_at_row0_mid_fade", {"", kBlock}, kMidFade, {255}},
        ColourCase{"rows0_and_1_at_row0_mid_fade", {kBlock, kBlock}, kMidFade, {128, 255}},
        ColourCase{"row0_black", {kBlock}, -100.0f * 30, {}},
        ColourCase{"row1_beside_black_row0", {kBlock, kBlock}, -100.0f * 30, {255}},
        ColourCase{"row2_mid_fade", {"", "", kBlock}, -10.0f * 319 - 5, {128}}),
    [](const testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

// In the half-faded frame the dimmer row lies above the full one: it is row 0.
TEST_F(FrameTest, FadingRowIsTheTopRow) {
    const Image image = frameAt({kBlock, kBlock}, kMidFade);
    const Box box = support::litBox(image);
    ASSERT_FALSE(box.empty());
    int topLevel = 0, bottomLevel = 0;
    for (int x = 0; x < support::kProgramWidth; ++x) {
        topLevel = std::max<int>(topLevel, image.at(x, box.top).r);
        bottomLevel = std::max<int>(bottomLevel, image.at(x, box.bottom).r);
    }
    EXPECT_NEAR(topLevel, 128, 1);
    EXPECT_EQ(bottomLevel, 255);
}

// ------------------------------------------------------------- placement

// Row i's baseline rises above the bottom edge at a position of about
// -(22.5 + 24.5 i): just before, its letters are cut by the edge; just after,
// a gap lies below them.
class RisingTest : public FrameTest, public testing::WithParamInterface<int> {};

TEST_P(RisingTest, BaselineRisesAboveTheBottomEdge) {
    const int row = GetParam();
    std::vector<std::string> rows(static_cast<std::size_t>(row) + 1);
    rows.back() = kBlock;
    const float rise = -(22.5f + 24.5f * static_cast<float>(row));
    const Box before = support::litBox(frameAt(rows, rise + 2.0f));
    const Box after = support::litBox(frameAt(rows, rise - 2.0f));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(before.bottom, support::kProgramHeight - 1);
    EXPECT_LT(after.bottom, support::kProgramHeight - 1);
    EXPECT_GT(after.bottom, support::kProgramHeight - 10) << "only just above the edge";
}

INSTANTIATE_TEST_SUITE_P(Rows, RisingTest, testing::Values(0, 1, 2, 5, 10),
                         [](const testing::TestParamInfo<int>& info) { return "row" + std::to_string(info.param); });

// The bottom corners of a row, in pixels from the top left: the centres of
// the outer strokes (3 pixels wide) on the lowest lit line.
struct Corners {
    double y, left, right;
};

Corners bottomCorners(const Image& image) {
    const Box box = support::litBox(image);
    int left = image.width, right = -1;
    for (int x = 0; x < image.width; ++x)
        if (image.at(x, box.bottom).lit()) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    return {box.bottom + 0.5, left + 1.5, right - 0.5};
}

// Receding text converges on a point at the horizontal centre, 0.3*sqrt(3)
// of the half-height above the centre (about 76 % of the height from the
// bottom): where the paths of a row's two ends meet.
TEST_F(FrameTest, TextConvergesOnTheVanishingPoint) {
    const std::vector<std::string> rows = {kBlock};
    const Corners nearer = bottomCorners(frameAt(rows, -40.0f));
    const Corners farther = bottomCorners(frameAt(rows, -1500.0f));
    // Intersect the line through the two left corners with the one through the two right corners.
    const double leftSlope = (farther.left - nearer.left) / (farther.y - nearer.y);
    const double rightSlope = (farther.right - nearer.right) / (farther.y - nearer.y);
    const double y = nearer.y + (nearer.right - nearer.left) / (leftSlope - rightSlope);
    const double x = nearer.left + leftSlope * (y - nearer.y);
    const double expectedY = support::kProgramHeight / 2.0 * (1.0 - 0.3 * std::sqrt(3.0));
    RecordProperty("vanishing_point", std::to_string(x) + "," + std::to_string(y));
    EXPECT_NEAR(x, support::kProgramWidth / 2.0, 2.0);
    EXPECT_NEAR(y, expectedY, 2.0);
}

// Strokes are 3 pixels wide, whichever way they run.
TEST_F(FrameTest, LinesAreThreePixelsWide) {
    const Image bar = frameAt({"|"}, -40.0f);
    const Box b = support::litBox(bar);
    ASSERT_GT(b.height(), 20);
    for (int y = b.top + 2; y <= b.bottom - 2; ++y) {
        int lit = 0;
        for (int x = b.left; x <= b.right; ++x) lit += bar.at(x, y).lit();
        ASSERT_EQ(lit, 3) << "across the upright stroke at y " << y;
    }
    const Image dash = frameAt({"-"}, -40.0f);
    const Box d = support::litBox(dash);
    ASSERT_GT(d.width(), 20);
    for (int x = d.left + 2; x <= d.right - 2; ++x) {
        int lit = 0;
        for (int y = d.top; y <= d.bottom; ++y) lit += dash.at(x, y).lit();
        ASSERT_EQ(lit, 3) << "across the level stroke at x " << x;
    }
}

// An empty row leaves one row pitch of space: A, "", C looks like A, B, C
// with B's pixels dark.
TEST_F(FrameTest, EmptyRowLeavesOneRowPitch) {
    constexpr float kNear = -60.0f;
    const Image gap = frameAt({kBlock, "", kBlock}, kNear);
    const Image full = frameAt({kBlock, kBlock, kBlock}, kNear);
    const Image middle = frameAt({"", kBlock}, kNear);
    ASSERT_TRUE(support::anyLit(middle));
    ASSERT_TRUE(support::anyLit(gap));
    int differ = 0;
    for (std::size_t i = 0; i < gap.pixels.size(); ++i) {
        const Pixel expected = middle.pixels[i].lit() ? Pixel{} : full.pixels[i];
        differ += gap.pixels[i] != expected;
    }
    EXPECT_EQ(differ, 0);
}

// Bytes the font has no glyph for (control codes, and 0x80..0xFF passed as
// negative codes) draw nothing, yet count in the row's centring offset.
TEST_F(FrameTest, BytesWithoutGlyphsCountInTheCentring) {
    constexpr float kNear = -60.0f;
    const Image high = frameAt({"\x80\xff" + kBlock}, kNear);
    const Image control = frameAt({"\x01\x0d" + kBlock}, kNear);
    const Image plain = frameAt({kBlock}, kNear);
    ASSERT_TRUE(support::anyLit(high));
    EXPECT_TRUE(high == control);
    EXPECT_LT(support::litBox(high).left, support::litBox(plain).left) << "two more bytes start the row further left";
}

// ------------------------------------------------------------- the far plane

// A full table swept along the crawl's own path of positions, from the start
// until every row lies beyond the far plane. Rows from index 137 on rise
// above the bottom edge only once they are beyond the far plane, so no
// sample of them is ever drawn; row 136 still shows for about a thousand
// ticks, which the same sweep must find.
struct SweepCase {
    int firstRow;  // rows before it are empty, it and all after it hold a bar
    bool seen;
};
void PrintTo(const SweepCase& c, std::ostream* os) { *os << "from row " << c.firstRow; }

class FarPlaneTest : public FrameTest, public testing::WithParamInterface<SweepCase> {};

TEST_P(FarPlaneTest, LateRowsNeverAppear) {
    // The bar reaches the font's highest and lowest points; a row's
    // width changes neither its height on the screen nor its depth.
    std::vector<std::string> rows(kMaxCaptionLines);
    for (int i = GetParam().firstRow; i < kMaxCaptionLines; ++i) rows[static_cast<std::size_t>(i)] = "|";
    setCaptionRows(rows);
    ASSERT_EQ(captionTable.lineCount, kMaxCaptionLines);

    // About half a unit of position between frames: near the far plane, where
    // these rows could come into view, that moves the picture by a few
    // hundredths of a pixel, and any sample drawn counts, lit or not.
    constexpr int kTicksPerFrame = 33;
    constexpr float kBeyondAll = -3600.0f;  // every row lies beyond the far plane
    CrawlState state = {kStartPosition, kTimerStart};
    float firstSeen = 0.0f;
    int frames = 0;
    while (state.position > kBeyondAll && firstSeen == 0.0f) {
        crawlState = state;
        if (drawnSamples(support::kProgramWidth, support::kProgramHeight) > 0) firstSeen = state.position;
        for (int t = 0; t < kTicksPerFrame; ++t) advanceCrawl(state);
        ++frames;
    }
    RecordProperty("frames", frames);
    RecordProperty("first_seen_at", std::to_string(firstSeen));
    if (GetParam().seen)
        EXPECT_LT(firstSeen, -3000.0f) << "seen only near the far plane";
    else
        EXPECT_EQ(firstSeen, 0.0f) << "lit at position " << firstSeen;
}

INSTANTIATE_TEST_SUITE_P(Rows, FarPlaneTest, testing::Values(SweepCase{137, false}, SweepCase{136, true}),
                         [](const testing::TestParamInfo<SweepCase>& info) {
                             return "from" + std::to_string(info.param.firstRow);
                         });

}  // namespace
