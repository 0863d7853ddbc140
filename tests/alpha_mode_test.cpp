// The bytes a stroke is drawn with in each of the web layer's alpha modes:
// opaque as the page draws, straight as the recorder's --transparent
// writes, premultiplied for a canvas laid over the page. The crawl's
// colours are (c, c, 0) with c unclamped, fading rows going below 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "web/fixed_function.h"

namespace {

using web::AlphaMode;

struct StrokeCase {
    const char* name;
    float rgb[3];
    unsigned char opaque[4], straight[4], premultiplied[4];
};

void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const StrokeCase kStrokeCases[] = {
    // name          colour              opaque               straight             premultiplied
    {"full_yellow",  {1.0f, 1.0f, 0.0f},  {255, 255, 0, 255}, {255, 255, 0, 255}, {255, 255, 0, 255}},
    {"over_one",     {7.5f, 7.5f, 0.0f},  {255, 255, 0, 255}, {255, 255, 0, 255}, {255, 255, 0, 255}},
    {"half",         {0.5f, 0.5f, 0.0f},  {128, 128, 0, 255}, {255, 255, 0, 128}, {128, 128, 0, 128}},
    {"faint",        {0.01f, 0.01f, 0.0f}, {3, 3, 0, 255},     {255, 255, 0, 3},   {3, 3, 0, 3}},
    // Faded past black: nothing left to show, in colour or coverage.
    {"below_zero",   {-2.0f, -2.0f, 0.0f}, {0, 0, 0, 255},     {0, 0, 0, 0},       {0, 0, 0, 0}},
    {"nan",          {kNaN, kNaN, 0.0f},  {0, 0, 0, 255},     {0, 0, 0, 0},       {0, 0, 0, 0}},
    // Not the crawl's, but the rule holds: the brightest component is the coverage.
    {"orange",       {1.0f, 0.5f, 0.0f},  {255, 128, 0, 255}, {255, 128, 0, 255}, {255, 128, 0, 255}},
    {"dim_orange",   {0.5f, 0.25f, 0.0f}, {128, 64, 0, 255},  {255, 128, 0, 128}, {128, 64, 0, 128}},
};

class StrokeBytes : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(StrokeBytes, InEachMode) {
    const StrokeCase& c = GetParam();
    const struct {
        const char* name;
        AlphaMode mode;
        const unsigned char* want;
    } modes[] = {{"opaque", AlphaMode::kOpaque, c.opaque},
                 {"straight", AlphaMode::kStraight, c.straight},
                 {"premultiplied", AlphaMode::kPremultiplied, c.premultiplied}};
    for (const auto& m : modes) {
        unsigned char got[4];
        web::strokeBytes(m.mode, c.rgb, got);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(int{got[k]}, int{m.want[k]}) << m.name << ", component " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, StrokeBytes, ::testing::ValuesIn(kStrokeCases),
                         [](const ::testing::TestParamInfo<StrokeCase>& info) { return info.param.name; });

// Laid over black, the straight bytes give back the opaque ones to within
// the rounding of one byte, for every brightness the crawl can draw.
TEST(StrokeBytes, StraightOverBlackIsOpaque) {
    for (int level = 0; level <= 255; ++level) {
        const float c = static_cast<float>(level) / 255.0f;
        const float rgb[3] = {c, c, 0.0f};
        unsigned char opaque[4], straight[4];
        web::strokeBytes(AlphaMode::kOpaque, rgb, opaque);
        web::strokeBytes(AlphaMode::kStraight, rgb, straight);
        const double over = straight[0] * (straight[3] / 255.0);
        EXPECT_NEAR(over, opaque[0], 0.5) << "level " << level;
        EXPECT_EQ(int{straight[3]}, int{opaque[0]}) << "level " << level;
    }
}

}  // namespace
