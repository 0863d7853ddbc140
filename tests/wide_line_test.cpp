// Wide lines for a target whose lines are one pixel wide: clipped to the
// near and far planes first, then widened across their minor axis in
// window pixels, as GL rasterises wide lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "web/wide_line.h"

namespace {

using web::ClipPoint;
using web::NdcPoint;

constexpr int kWidth = 800;   // pixels of the viewport
constexpr int kHeight = 400;

struct Extent {
    float minX, maxX, minY, maxY;
};

Extent extentOf(const std::array<NdcPoint, 6>& corners) {
    Extent e = {corners[0].x, corners[0].x, corners[0].y, corners[0].y};
    for (const NdcPoint& p : corners) {
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
    }
    return e;
}

struct WidenCase {
    const char* name;
    NdcPoint from, to;
    Extent expected;  // of the quad, in device coordinates
};

// 3 pixels wide in 800 x 400: 1.5 pixels each side is 3/800 across, 3/400 up.
const WidenCase kWidenCases[] = {
    {"Across", {-0.5f, 0.0f}, {0.5f, 0.0f}, {-0.5f, 0.5f, -3.0f / 400, 3.0f / 400}},
    {"Up", {0.0f, -0.5f}, {0.0f, 0.5f}, {-3.0f / 800, 3.0f / 800, -0.5f, 0.5f}},
    // Steeper in device units but flatter in pixels (80 across, 30 up): x-major.
    {"FlatterInPixels", {0.0f, 0.0f}, {0.2f, 0.15f}, {0.0f, 0.2f, -3.0f / 400, 0.15f + 3.0f / 400}},
    // 40 across, 60 up: y-major.
    {"SteeperInPixels", {0.0f, 0.0f}, {0.1f, 0.3f}, {-3.0f / 800, 0.1f + 3.0f / 800, 0.0f, 0.3f}},
};

// Named in test lists by its name, not by its bytes.
void PrintTo(const WidenCase& c, std::ostream* out) { *out << c.name; }

class Widen : public testing::TestWithParam<WidenCase> {};

TEST_P(Widen, CoversTheSegmentAcrossItsMinorAxis) {
    const WidenCase& c = GetParam();
    const std::array<NdcPoint, 6> quad = web::widenSegment(c.from, c.to, 3.0f, kWidth, kHeight);
    const Extent got = extentOf(quad);
    EXPECT_FLOAT_EQ(got.minX, c.expected.minX);
    EXPECT_FLOAT_EQ(got.maxX, c.expected.maxX);
    EXPECT_FLOAT_EQ(got.minY, c.expected.minY);
    EXPECT_FLOAT_EQ(got.maxY, c.expected.maxY);
    // Two triangles that share the diagonal: the same four corners, each half once.
    EXPECT_EQ(quad[0].x, quad[3].x);
    EXPECT_EQ(quad[2].y, quad[4].y);
}

INSTANTIATE_TEST_SUITE_P(Segments, Widen, testing::ValuesIn(kWidenCases),
                         [](const testing::TestParamInfo<WidenCase>& info) { return std::string(info.param.name); });

TEST(ClipSegment, InsideTheViewIsDividedByW) {
    NdcPoint from, to;
    ASSERT_TRUE(web::clipSegment({1, 2, 0, 4}, {-3, 1, 1, 2}, from, to));
    EXPECT_FLOAT_EQ(from.x, 0.25f);
    EXPECT_FLOAT_EQ(from.y, 0.5f);
    EXPECT_FLOAT_EQ(to.x, -1.5f);  // the sides are left to the target
    EXPECT_FLOAT_EQ(to.y, 0.5f);
}

TEST(ClipSegment, NothingOfASegmentWhollyOutside) {
    NdcPoint from, to;
    struct {
        const char* what;
        ClipPoint a, b;
    } const outside[] = {
        {"nearer than the near plane", {0, 0, -3, 2}, {1, 0, -5, 4}},
        {"beyond the far plane", {0, 0, 3, 2}, {1, 0, 5, 4}},
        {"left of the view", {-3, 0, 0, 2}, {-5, 1, 0, 4}},
        {"above the view", {0, 3, 0, 2}, {1, 5, 0, 4}},
    };
    for (const auto& c : outside) EXPECT_FALSE(web::clipSegment(c.a, c.b, from, to)) << c.what;
}

// A stroke that runs from in front of the camera to behind it: only the part
// before the near plane shows, and its end is where it meets that plane.
TEST(ClipSegment, CutAtTheNearPlane) {
    NdcPoint from, to;
    // z + w: 2 at a, -2 at b, so the cut is half way, at (1, 0, -1, 1).
    ASSERT_TRUE(web::clipSegment({0, 0, 1, 1}, {2, 0, -3, 1}, from, to));
    EXPECT_FLOAT_EQ(from.x, 0.0f);
    EXPECT_FLOAT_EQ(to.x, 1.0f);
    // An end behind the eye (w < 0): z + w is 2 at a and -4 at b, so the cut
    // is a third of the way, at (0, 4/3, -2/3, 2/3).
    ASSERT_TRUE(web::clipSegment({0, 0, 0, 2}, {0, 4, -2, -2}, from, to));
    EXPECT_FLOAT_EQ(from.y, 0.0f);
    EXPECT_FLOAT_EQ(to.y, 2.0f);
}

}  // namespace
