// The crawl's own letters drawn by strokeLetter in a real GL context under
// X, flat and at one pixel a font unit, read back: the pixels they light
// are the strokes their glyphs give, marks included, and each moves the
// pen on by its advance.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "crawl/capture.h"
#include "crawl/letter_font.h"
#include "crawl_frames.h"

namespace {

constexpr int kWidth = 240, kHeight = 200;
constexpr float kOriginX = 40.0f, kBaseline = 50.0f;  // pixels from the bottom left
constexpr double kReach = 3.0;  // how far from a stroke's centre its pixels lie: half the 3-pixel line, and a pixel's diagonal

struct Lit {
    std::vector<bool> pixels;  // rows from the bottom, as GL reads them
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < kWidth && y < kHeight && pixels[static_cast<std::size_t>(y) * kWidth + x];
    }
};

// Draws `codes` one after the other from the origin, in the crawl's yellow,
// and reads the frame back.
Lit draw(const std::vector<std::int32_t>& codes) {
    targetCrawlFrame(kWidth, kHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, kWidth, 0.0, kHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(kOriginX, kBaseline, 0.0f);
    glColor3f(1.0f, 1.0f, 0.0f);
    for (std::int32_t code : codes) strokeLetter(code);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    Lit lit;
    for (std::size_t k = 0; k < rgb.size(); k += 3) lit.pixels.push_back(rgb[k] != 0 || rgb[k + 1] != 0 || rgb[k + 2] != 0);
    return lit;
}

double distanceToSegment(double px, double py, const LetterVertex& a, const LetterVertex& b) {
    const double ax = kOriginX + a.x, ay = kBaseline + a.y, bx = kOriginX + b.x, by = kBaseline + b.y;
    const double dx = bx - ax, dy = by - ay, length = dx * dx + dy * dy;
    const double t = length == 0.0 ? 0.0 : std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

double distanceToGlyph(double px, double py, const LetterShape& shape) {
    double best = 1e9;
    for (const auto& strip : shape.strips)
        for (std::size_t i = 1; i < strip.size(); ++i) best = std::min(best, distanceToSegment(px, py, strip[i - 1], strip[i]));
    return best;
}

bool litNear(const Lit& lit, double x, double y) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (lit.at(static_cast<int>(std::floor(x)) + dx, static_cast<int>(std::floor(y)) + dy)) return true;
    return false;
}

class LetterFrameTest : public testing::TestWithParam<std::int32_t> {
protected:
    static void SetUpTestSuite() { support::openFrameWindow(); }
};

// Every lit pixel lies on one of the glyph's strokes, and every stroke,
// the marks' too, lights pixels all along it.
TEST_P(LetterFrameTest, LightsThePixelsOfItsStrokes) {
    const std::int32_t code = GetParam();
    const LetterShape& shape = *letterShape(code);
    const Lit lit = draw({code});
    int count = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!lit.at(x, y)) continue;
            ++count;
            EXPECT_LE(distanceToGlyph(x + 0.5, y + 0.5, shape), kReach) << "pixel " << x << "," << y;
        }
    EXPECT_GT(count, 100);
    for (const auto& strip : shape.strips)
        for (std::size_t i = 1; i < strip.size(); ++i)
            for (double t = 0.0; t <= 1.0; t += 0.25) {
                const double x = kOriginX + strip[i - 1].x + t * (strip[i].x - strip[i - 1].x);
                const double y = kBaseline + strip[i - 1].y + t * (strip[i].y - strip[i - 1].y);
                EXPECT_TRUE(litNear(lit, x, y)) << "nothing lit at " << x << "," << y;
            }
}

// The letter after it starts where its advance ends: an 'I' (one upright
// stroke of the toolkit's font) drawn next stands at its own offset from there.
TEST_P(LetterFrameTest, MovesThePenOnByItsAdvance) {
    const std::int32_t code = GetParam();
    const Lit alone = draw({code});
    const Lit withI = draw({code, 'I'});
    int column = -1;
    for (int x = 0; x < kWidth && column < 0; ++x)
        for (int y = 0; y < kHeight; ++y)
            if (withI.at(x, y) && !alone.at(x, y) && x > kOriginX + letterShape(code)->advance) {
                column = x;
                break;
            }
    // The toolkit's 'I' stands 10.86 font units into its advance.
    const double expected = kOriginX + letterShape(code)->advance + 10.86;
    EXPECT_NEAR(column + 0.5, expected, 2.5);
}

INSTANTIATE_TEST_SUITE_P(Letters, LetterFrameTest, testing::Values(0x00E9, 0x0416, 0x03A9),
                         [](const testing::TestParamInfo<std::int32_t>& info) {
                             return info.param == 0x00E9 ? "e_acute" : info.param == 0x0416 ? "Zhe" : "Omega";
                         });

}  // namespace
